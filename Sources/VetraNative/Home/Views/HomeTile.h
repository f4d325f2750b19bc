#pragma once

#include "VetraCore/Home/Alexa.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraNative/Home/HomeCardModel.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace vetra {

class KitTween;
class ShellRequests;
class PressStyle;
class RollingDigits;

// The panel's Home tile: a warning when the hub has a problem, one approval ask per waiting
// proposal, the switch between devices, scenes and Alexa, and the chosen view; a dimmed sample
// home with a way to Setup while no home is connected. It changes nothing itself: every tap is
// a proposal through the card. Main thread only.
class HomeTile : public QObject, public Tile {
    Q_OBJECT
public:
    static inline const QString apiNote = QStringLiteral(
        "Amazon has no public API for this. Pindle reaches your Echo only through Home Assistant: what it plays, its "
        "volume, speech, announcements and routines.");
    static inline const QString alexaPage = QStringLiteral("/config/integrations/dashboard/add?domain=alexa_devices");

    HomeTile(HomeCardModel& card, TileContext& ctx);
    // The application's tile over the shared card, made on first use.
    // The tile over the run's Home card, in the panel's context.
    static std::shared_ptr<Tile> make(HomeCardModel& card, TileContext& ctx);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    // The card asks for its foot once: this host shows the Alexa composer whenever
    // showsComposer() holds and takes no room otherwise.
    QWidget* foot(TileContext& ctx) override;
    // The Alexa view is chosen and ready.
    bool showsComposer() const;
    void panelOpened(TileContext& ctx) override;

    HomeCardModel& card() const { return card_; }
    // Where the tile's "Connect Home Assistant" asks for Setup: the panel context's.
    ShellRequests* shell() const;
    const QString& say() const { return say_; }
    void setSay(const QString& text);
    // Switches the view, remembers it, and asks the hub for the Alexa view when the last one is
    // older than 30 s.
    void select(HomeCardModel::View view);
    // Sends the typed text to the chosen Echo ("speak" or "announce") as a proposal.
    void sayIt(const QString& kind);
    // The Echo the composer and the list address: the chosen one, else the first.
    std::optional<EchoDevice> target() const;
    // The hub's page to add the Alexa integration, or none without a usable hub address.
    static std::optional<QString> alexaPageOf(const std::optional<QString>& hubUrl);
    // The sample home of the preview: the demo home's first six, air conditioners cooling.
    static const QList<Device>& sample();
    // The line over the demo home's devices, beside its sample mark.
    static inline const QString demoLine =
        QStringLiteral("Demo home: made-up devices. Nothing real is switched.");
    // Where the page of the hub opens; tests replace it.
    std::function<void(const QString& url)> openUrl;

signals:
    void changed();

private:
    QCoro::Task<void> saying(JSONObject params);
    QCoro::Task<void> refreshAlexa();

    TileSpec spec_;
    HomeCardModel& card_;
    TileContext& ctx_;
    QString say_;
};

// The tile's content, rebuilt when what it shows changes.
class HomeBody : public QWidget {
    Q_OBJECT
public:
    enum class Shown { preview, devices, scenes, alexa };
    HomeBody(HomeTile& tile, QWidget* parent = nullptr);
    Shown shown() const { return shown_; }
    // Rebuilds now, when anything it shows differs from the last build.
    void rebuild();

private:
    QString signature() const;
    QWidget* preview();
    QList<QWidget*> devices();
    QList<QWidget*> scenes();
    QWidget* alexa();

    HomeTile& tile_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    QString built_;
    Shown shown_ = Shown::preview;
    bool pending_ = false;
};

// The Echo speakers of a ready Alexa view, the chosen one raised, each with its volume stepper
// when its volume is known; under them the routine buttons, or the routine-by-name field.
class EchoList : public QWidget {
    Q_OBJECT
public:
    EchoList(HomeTile& tile, const AlexaView& alexa, QWidget* parent = nullptr);
    // "Offline", what it plays ("Song · Artist"), "Playing" or "Ready".
    static QString sub(const EchoDevice& echo);
    // This list stands in for `old`: when the chosen Echo changed, the raised highlight glides
    // from the row of the one chosen before to the new one with the panel animation.
    void carry(const EchoList& old);
    // The chosen row (none: -1), and where the highlight stands now in the list.
    int chosen() const { return chosen_; }
    QRectF highlight() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList ids_;
    QList<QWidget*> rows_;
    int chosen_ = -1;
    int from_ = -1;
    KitTween* glide_;
};

// − 43% + over a capsule; each step is a volume proposal through the card.
class VolumeStepper : public QWidget {
    Q_OBJECT
public:
    VolumeStepper(HomeTile& tile, const EchoDevice& echo, double level, QWidget* parent = nullptr);
    // The shown percentage: the level times 100, halves away from zero, kept to 0...100.
    static int percent(double level);
    QAbstractButton* quieter() const { return quieter_; }
    QAbstractButton* louder() const { return louder_; }
    const QString& echoId() const { return echoId_; }
    // The figure shown ("43%"), and how far a change of it has rolled (1 at rest).
    QString figure() const;
    double rolled() const;
    // This stepper stands in for `old`: a changed figure counts from the old one with the
    // panel animation.
    void carry(const VolumeStepper& old);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString echoId_;
    QAbstractButton* quieter_;
    QAbstractButton* louder_;
    QWidget* figure_;
    RollingDigits* roll_;
};

// The field that runs an Alexa routine by its name on an Echo of Alexa Media Player.
class RoutineByName : public QWidget {
    Q_OBJECT
public:
    RoutineByName(HomeCardModel& card, const QString& deviceId, QWidget* parent = nullptr);
    QString name() const;
    void submit();

private:
    HomeCardModel& card_;
    QString deviceId_;
    class PindleField* field_;
};

// The tile's foot: the Alexa composer while the tile shows it.
class HomeFoot : public QWidget {
    Q_OBJECT
public:
    explicit HomeFoot(HomeTile& tile, QWidget* parent = nullptr);
    class AlexaComposer* composer() const { return composer_; }

private:
    void refresh();
    HomeTile& tile_;
    class AlexaComposer* composer_ = nullptr;
    bool making_ = false;
};

// The foot of the Alexa view: what an Echo should say, and "Speak" and "Announce".
class AlexaComposer : public QWidget {
    Q_OBJECT
public:
    explicit AlexaComposer(HomeTile& tile, QWidget* parent = nullptr);
    QAbstractButton* speak() const { return speak_; }
    QAbstractButton* announce() const { return announce_; }
    void submit();

private:
    void refresh();
    HomeTile& tile_;
    class PindleField* field_;
    QAbstractButton* speak_;
    QAbstractButton* announce_;
};

} // namespace vetra
