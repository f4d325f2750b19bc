#pragma once

#include "VetraCore/Bots/BotsTypes.h"
#include "VetraNative/Panel/Kit/Motion.h"

#include <functional>
#include <optional>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

namespace vetra {

class BotsHub;
class GrokFace;
class KitTween;
class Paragraph;
class PindleButton;
class RollingDigits;
class ShellRequests;
class TileContext;

// What shows without bots: the companion app's icon, a title, a line and one button ("Open
// Grok Bot", or "Set up in Pindle" when the app is not here). Large on the Bots screen
// (side by side), small in the tile (stacked, centred).
class BotsEmpty : public QWidget {
    Q_OBJECT
public:
    // `shell` is where "Set up in Pindle" asks for Setup.
    BotsEmpty(std::optional<bool> installed, bool large, ShellRequests* shell, QWidget* parent = nullptr);
    QString title() const;
    QString detail() const;
    std::optional<bool> installed() const { return installed_; }
    PindleButton* button() const { return button_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Geometry {
        QFont titleFont, detailFont;
        double gap = 0, titleH = 0, lineH = 0;
        QStringList lines;
        QRectF icon, text;
        QRect button;
    };
    Geometry geometry() const;

    std::optional<bool> installed_;
    bool large_;
    PindleButton* button_;
};

// The unread count over a card's face. The number rolls up as it changes; the badge comes and
// goes with the cards' insertion (a fade, with a scale from 0.9 unless motion is reduced).
class BotBadge : public QWidget {
    Q_OBJECT
public:
    explicit BotBadge(QWidget* parent = nullptr);
    // Shows `count` (0 takes the badge away) along `curve`: a curve of no length changes it at once.
    void setCount(qint64 count, const MotionCurve& curve);
    qint64 count() const { return count_; }
    QString text() const;
    // How far it has come in: 0 away, 1 in place; and whether its number is rolling.
    double presence() const;
    bool rolling() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qint64 count_ = 0;
    KitTween* presence_;
    RollingDigits* roll_;
};

// Accent tokens of a bot's card: its tone (fill) and ink.
struct BotAccentLook {
    QString tone, ink;
};
BotAccentLook botAccentLook(const std::optional<BotRow::Accent>& accent);

// One bot on the Bots screen: face (with the unread badge), age, name, the glance and title
// pills, the question or last message, and the button that opens the chat. Hover lifts it
// while the panel is open. Only the button acts.
class BotCard : public QWidget {
    Q_OBJECT
public:
    BotCard(const BotRow& bot, double width, double height, std::function<void()> open, TileContext& ctx,
            std::function<double()> now, QWidget* parent = nullptr);
    void setBot(const BotRow& bot);
    // A message written for the bot that waits for the user: the card shows it, and its
    // button becomes Send, which calls `send`. Nothing takes the draft away.
    void setDraft(const std::optional<QString>& text, std::function<void()> send);
    const std::optional<QString>& draft() const { return draft_; }
    void setCardSize(double width, double height);
    // Puts the card at `at` in the row; `slide` moves it there with the kit's spring.
    void moveTo(const QPoint& at, bool slide);
    const BotRow& bot() const { return bot_; }
    bool hovered() const { return hover_; }
    bool ringed() const;
    // The pink ring as it shows: 0 none, 1 full.
    double ring() const;
    PindleButton* button() const { return button_; }
    GrokFace* face() const { return face_; }
    // The unread badge while it shows (also while it leaves); nothing without one.
    BotBadge* badge() const;
    // The message box's symbol, box and ink tokens and its text; empty text when none shows.
    struct Line {
        QString symbol, box, ink, text;
        bool operator==(const Line&) const = default;
    };
    Line line() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void makeFace();
    void makeLine();
    void makeButton();
    void place();
    BotRow bot_;
    double width_, height_;
    std::function<void()> open_;
    std::optional<QString> draft_;
    std::function<void()> send_;
    TileContext& ctx_;
    std::function<double()> now_;
    bool hover_ = false;
    GrokFace* face_ = nullptr;
    BotBadge* badge_;
    Paragraph* text_ = nullptr;
    PindleButton* button_ = nullptr;
    KitTween* lift_;
    KitTween* slide_;
    KitTween* ring_;
    QPoint at_;
};

// The panel's Bots screen: a row of bot cards from the hub, or the large empty state. The
// row scrolls sideways when the cards do not fit.
class BotsScreen : public QWidget {
    Q_OBJECT
public:
    BotsScreen(BotsHub& hub, TileContext& ctx, std::function<double()> now = {}, QWidget* parent = nullptr);
    QList<BotCard*> cards() const;
    BotsHub& hub() const { return hub_; }
    // Cards of bots that went, while they fade out where they stood.
    QList<BotCard*> leavingCards() const;
    BotsEmpty* empty() const { return empty_; }
    // The empty state that gave way to cards, while it fades out.
    BotsEmpty* leavingEmpty() const { return leavingEmpty_; }
    QScrollArea* row() const { return scroll_; }
    // A card's width for `n` cards in `width` points: shared evenly, 236 to 300 each.
    static double cardWidth(double width, int n);
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutCards();
    void leave(BotCard* card, bool animate);
    void showEmpty(bool animate);
    void hideEmpty(bool animate);
    BotsHub& hub_;
    TileContext& ctx_;
    std::function<double()> now_;
    QScrollArea* scroll_;
    QWidget* strip_;
    BotsEmpty* empty_ = nullptr;
    QPointer<BotsEmpty> leavingEmpty_;
    QList<QPointer<BotCard>> cards_;
    QList<QPointer<BotCard>> leaving_;
    QSet<const BotCard*> placed_; // cards laid out before: they slide, new ones fade in
};

} // namespace vetra
