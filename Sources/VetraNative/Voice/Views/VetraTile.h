#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Voice/AssistantTileRules.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "VetraNative/Panel/Kit/Field.h"

class QKeyEvent;
class QScrollArea;
class QVBoxLayout;

namespace vetra {

class BarHooks;
class KitTween;
class LocalCal;
class SwapEffect;
class VoiceController;
class DayService;
class RemindersService;
class WellbeingService;

// The panel tile of the spoken assistant: the mascot's face, a heading, and either a glance
// at the day with the talk-key hint, or the ask box with the typed request, the steps taken
// and the reply. A view over the voice controller, which owns every piece of its state.
class VetraTile : public QObject, public Tile {
    Q_OBJECT
public:
    struct Sources {
        std::function<AssistantTileRules::GlanceInput()> glance;
        std::function<void()> addGlass;
        std::function<double()> now; // ms since 1970
        std::function<LocalCal()> cal;
        // The talk shortcut as the person reads it; nothing when it is off.
        std::function<std::optional<QString>()> talkKey;
    };

    VetraTile(VoiceController& voice, BarHooks& bar, Sources sources);
    // Over the run's controller, the start-up's control bar (`bar`) and the app's services,
    // and the run's water log, day and reminders: the tile may outlive the water log and then
    // counts no glasses.
    static std::shared_ptr<Tile> make(VoiceController& voice, WellbeingService& wellbeing, DayService& day,
                                      RemindersService& reminders, BarHooks& bar);

    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    QWidget* backdrop(TileContext& ctx) override;
    // Escape with the box holding words, steps or a reply clears them; the next lets the
    // panel fold.
    bool escape(TileContext& ctx) override;

    VoiceController& voice() const { return voice_; }
    BarHooks& bar() const { return bar_; }
    const Sources& sources() const { return sources_; }
    // The water log the glance reads and adds to, when made over one.
    WellbeingService* wellbeing() const;
    // The day and reminders its glance reads; absent once they are gone.
    DayService* day() const;
    RemindersService* reminders() const;

public slots:
    // The day, the reminders or the water changed: the glance is worked out again.
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    TileSpec spec_;
    VoiceController& voice_;
    BarHooks& bar_;
    Sources sources_;
    QPointer<WellbeingService> wellbeing_;
    QPointer<DayService> day_;
    QPointer<RemindersService> reminders_;
};

// The tile's content, rebuilt from the controller and the bar whenever either changes; the
// typed field stays, so typing is never interrupted.
class VetraBody : public QWidget {
    Q_OBJECT
public:
    VetraBody(VetraTile& tile, TileContext& ctx, QWidget* parent = nullptr);

    // What is on show, for tests and assistive tools.
    QString heading() const { return heading_; }
    QString statusLine() const { return status_; }
    QString faceState() const { return face_; }
    QList<AssistantTileRules::GlanceRow> rows() const { return rows_; }
    PindleField* field() const { return field_; }
    // Each glance row's bar as it shows now and how far its value has rolled (1 at rest).
    QList<std::pair<double, double>> glanceShown() const;
    // How far each shown step's dot has turned into its check (0 to 1), in order.
    QList<double> stepsDoneShown() const;
    bool sendEnabled() const;
    bool sendOn() const;
    // Clicks on the glance rows, for tests.
    void open(AssistantTileRules::GlanceRow::Target target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* glance();
    QWidget* box();
    // The typed request's field and its Send button.
    QWidget* inputRow(QWidget* parent);

    VetraTile& tile_;
    TileContext& ctx_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    QPointer<PindleField> field_;
    class IconButton* send_ = nullptr;
    // The list of the steps and the reply, and where the reader had it: the reply shown then,
    // the place, and whether it was at the end (where the reader follows what arrives).
    QPointer<QScrollArea> log_;
    struct ReadAt {
        QString reply;
        int value = 0;
        bool atEnd = true;
    };
    std::optional<ReadAt> readAt_;
    // Home, End and Control with either, on the list (Control with either in the box).
    bool readKey(const QKeyEvent* key, bool inBox);
    QString heading_, status_, face_;
    QList<AssistantTileRules::GlanceRow> rows_;
};

// Two soft lights behind the card; the pink one brightens and grows while listening.
class VetraGlow : public QWidget {
    Q_OBJECT
public:
    explicit VetraGlow(VoiceController& voice, QWidget* parent = nullptr);
    bool listening() const { return listening_; }
    // How far the pink light has brightened and grown (0 at rest, 1 listening), and how it
    // shows now: its opacity (0.8 to 1) and scale (1 to 1.15).
    double lit() const;
    double pinkOpacity() const;
    double pinkScale() const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    void look();
    VoiceController& voice_;
    bool listening_ = false;
    KitTween* lit_;
    QWidget* blue_ = nullptr;
    QWidget* pink_ = nullptr;
    SwapEffect* pinkLook_ = nullptr;
};

} // namespace vetra
