#pragma once

#include "VetraCore/Bots/BotsTypes.h"
#include "VetraCore/Panel/Tile.h"

#include <functional>
#include <memory>
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class BotsHub;
class GrokFace;
class KitTween;
class PressStyle;
class ShellRequests;

// The workspace tile of the bots: compact rows (face, name, one line of news, an unread
// count or a state dot), a click opening that bot's chat; its meta counts the bots that
// need the user. The hub's live watching follows the panel (`BotsWiring`), not the tile, so
// the Bots screen stays live with the tile hidden.
class BotsTile : public Tile {
public:
    explicit BotsTile(BotsHub& hub);
    static std::shared_ptr<Tile> make(BotsHub& hub);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    BotsHub& hub() const { return hub_; }

private:
    TileSpec spec_;
    BotsHub& hub_;
};

// One bot in the tile; the whole row is a button.
class BotRowView : public QAbstractButton {
    Q_OBJECT
public:
    BotRowView(const BotRow& bot, std::function<void()> open, std::function<double()> now,
               QWidget* parent = nullptr);
    // The same bot, changed: the mood moves on the face and the unread count comes or goes
    // with the cards' insertion, along the snappy spring.
    void setBot(const BotRow& bot);
    const BotRow& bot() const { return bot_; }
    bool hovered() const { return hover_; }
    // The hover veil as it shows (0 clear, 1 full) and how far the unread capsule has come
    // in (0 the dot shows, 1 the capsule).
    double veil() const;
    double capsule() const;
    // The line under the name: the question, else the last message, else the glance word.
    QString news() const;
    // The trailing mark's fill token: "pink" for an unread count, else the mood's dot.
    QString markToken() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    BotRow bot_;
    std::function<double()> now_;
    std::function<void()> open_;
    bool hover_ = false;
    qint64 shownCount_; // the count the capsule shows, kept while it leaves
    GrokFace* face_;
    PressStyle* press_;
    KitTween* veil_;
    KitTween* capsule_;
};

// The tile's body: the rows of the hub, or the small empty state.
class BotsBody : public QWidget {
    Q_OBJECT
public:
    // `shell` is where the empty state's "Set up in Pindle" asks for Setup; none: unanswered.
    BotsBody(BotsHub& hub, std::function<double()> now = {}, ShellRequests* shell = nullptr, QWidget* parent = nullptr);
    QList<BotRowView*> rows() const { return rows_; }
    QWidget* empty() const { return empty_; }
    void refresh();

private:
    BotsHub& hub_;
    std::function<double()> now_;
    ShellRequests* shell_;
    QVBoxLayout* frame_;
    QPointer<QWidget> content_;
    QWidget* empty_ = nullptr;
    QList<BotRowView*> rows_; // keyed by bot id, so a bot keeps its row (and its motion)
};

} // namespace vetra
