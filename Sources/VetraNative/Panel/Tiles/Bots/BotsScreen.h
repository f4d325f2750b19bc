#pragma once

#include "VetraCore/Bots/BotsTypes.h"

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
class TileContext;

// What shows without bots: the companion app's icon, a title, a line and one button ("Open
// Grok Bot", or "Set up in Pindle" when the app is not here). Large on the Bots screen
// (side by side), small in the tile (stacked, centred).
class BotsEmpty : public QWidget {
    Q_OBJECT
public:
    BotsEmpty(std::optional<bool> installed, bool large, QWidget* parent = nullptr);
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
    void setCardSize(double width, double height);
    // Puts the card at `at` in the row; `slide` moves it there with the kit's spring.
    void moveTo(const QPoint& at, bool slide);
    const BotRow& bot() const { return bot_; }
    bool hovered() const { return hover_; }
    bool ringed() const;
    PindleButton* button() const { return button_; }
    GrokFace* face() const { return face_; }
    QWidget* badge() const { return badge_; }
    // The message box's symbol, box and ink tokens and its text; empty text when none shows.
    struct Line {
        QString symbol, box, ink, text;
    };
    Line line() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    void place();
    BotRow bot_;
    double width_, height_;
    std::function<void()> open_;
    TileContext& ctx_;
    std::function<double()> now_;
    bool hover_ = false;
    GrokFace* face_ = nullptr;
    QWidget* badge_ = nullptr;
    Paragraph* text_ = nullptr;
    PindleButton* button_ = nullptr;
    KitTween* lift_;
    KitTween* slide_;
    QPoint at_;
};

// The panel's Bots screen: a row of bot cards from the hub, or the large empty state. The
// row scrolls sideways when the cards do not fit.
class BotsScreen : public QWidget {
    Q_OBJECT
public:
    BotsScreen(BotsHub& hub, TileContext& ctx, std::function<double()> now = {}, QWidget* parent = nullptr);
    QList<BotCard*> cards() const;
    BotsEmpty* empty() const { return empty_; }
    QScrollArea* row() const { return scroll_; }
    // A card's width for `n` cards in `width` points: shared evenly, 236 to 300 each.
    static double cardWidth(double width, int n);
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutCards();
    BotsHub& hub_;
    TileContext& ctx_;
    std::function<double()> now_;
    QScrollArea* scroll_;
    QWidget* strip_;
    BotsEmpty* empty_ = nullptr;
    QList<QPointer<BotCard>> cards_;
    QSet<const BotCard*> placed_; // cards laid out before: they slide, new ones fade in
};

} // namespace vetra
