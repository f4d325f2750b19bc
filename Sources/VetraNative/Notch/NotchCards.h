#pragma once

#include "VetraCore/Notch/FirstRun.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraNative/Support/NotchTimers.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>

namespace vetra {

class AppSettings;
class NotchController;
class TileContext;

// What the card window draws: the card on screen, whether it has grown in, and how far
// below the window's top edge its caret starts. Main thread only.
class NotchCardModel : public QObject {
    Q_OBJECT
public:
    struct Card {
        enum class Kind { tour, whatsNew, updates };
        Kind kind = Kind::tour;
        int step = 0;            // tour only
        QList<WhatsNew> notes;   // what's new only
        static Card tour(int step) { return {Kind::tour, step, {}}; }
        static Card whatsNew(QList<WhatsNew> notes) { return {Kind::whatsNew, 0, std::move(notes)}; }
        static Card updates() { return {Kind::updates, 0, {}}; }
        bool isTour(int s) const { return kind == Kind::tour && step == s; }
        bool operator==(const Card&) const = default;
    };

    using QObject::QObject;
    const std::optional<Card>& card() const { return card_; }
    bool shown() const { return shown_; }
    double top() const { return top_; }
    // Setting the value already held tells nobody.
    void setCard(std::optional<Card> card);
    void setShown(bool shown);
    void setTop(double top);

signals:
    void changed();

private:
    std::optional<Card> card_;
    bool shown_ = false;
    double top_ = 52;
};

// The window the cards hang in, just under the island. Made once, then ordered in and out.
class NotchCardWindow {
public:
    virtual ~NotchCardWindow() = default;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Top-left corner in screen coordinates.
    virtual void moveTo(const QPointF& topLeft) = 0;
};

// The first-launch cards: the queue the launch decided, the four-step tour that opens and
// pins the real panel and puts a practice ask on the notch, the release notes and the update
// question. One card at a time; every delay is a one-shot on the main thread. The notch
// controller is held weakly. Main thread only.
class NotchCards : public QObject {
    Q_OBJECT
public:
    using First = FirstRun::Card;
    // What the launch decided to show, in order, and the notes for the what's-new card.
    using Launch = FirstRun::Launch;
    struct Deps {
        std::unique_ptr<NotchTimers> timers; // default: Qt timers
        TileContext* ctx = nullptr;
        AppSettings* settings = nullptr;
        // Makes the card window for the model; a null window leaves cards unseen.
        std::function<std::unique_ptr<NotchCardWindow>(NotchCardModel&, NotchCards&)> makeWindow;
        // The notch screen's frame, when there is one.
        std::function<std::optional<QRectF>()> screen;
        std::function<double()> pillHeight; // default: the laid-out pill's depth
        std::function<void(const QString& focus)> openSetup;
        // The update card's answer, for the app's updater.
        std::function<void(UpdateChoice)> chooseUpdate;
        // Decides the launch's cards (and stores the build it decided for); default: the
        // first-run rules.
        std::function<Launch(bool onboardedBefore)> decide;
        bool headless = false;
    };

    static constexpr double windowWidth = 440;
    static constexpr double windowHeight = 692;
    static inline const QString practiceId = QStringLiteral("tour-practice");

    // The first-run rules' choice of cards for this launch, over the app's store, build and
    // updater; records the build it decided for.
    static Launch firstRunCards(bool onboardedBefore, bool welcomeHandedOff);
    // The running build's number; 0 while the app carries none.
    static qint64 currentBuild();

    explicit NotchCards(Deps deps, QObject* parent = nullptr);
    ~NotchCards() override;

    NotchCardModel& model() { return model_; }
    const QList<First>& queue() const { return queue_; }

    void firstLaunch(NotchController* notch, bool onboardedBefore);
    void tour(NotchController* notch);
    void next();
    void finish(bool openSetup);
    void chooseUpdate(UpdateChoice choice);
    // A compositor came or went: the card window is made again for the desktop as it is
    // (see-through or shaped and opaque), in front again where a card is on screen.
    void remakeWindow();

private:
    void advance();
    void show(const NotchCardModel::Card& card);
    void settled(IslandMode mode);
    void go(const NotchCardModel::Card& card);
    void practiceAsk();
    void practiceAnswer();
    void hide(std::function<void()> then);
    void place();
    void setPinned(bool on);

    Deps deps_;
    NotchCardModel model_;
    std::unique_ptr<NotchCardWindow> window_;
    bool windowTried_ = false;
    QPointer<NotchController> notch_;
    // The tour's watch of the island's settles, while the tour runs.
    QMetaObject::Connection following_;
    QList<First> queue_;
    QList<WhatsNew> notes_;
};

} // namespace vetra
