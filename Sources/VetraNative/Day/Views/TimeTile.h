#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Time/TimeReducer.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Time/TimeEngine.h"

#include <memory>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vetra {

class TimeEngine;
class VetraStore;

// The alarm being edited in the Time tile: opened on an alarm or on a new one, saved as one
// action. Lives with the tile, never stored. Changes are told only when a value changes.
class AlarmDraft : public QObject {
    Q_OBJECT
public:
    bool editing = false;
    std::optional<QString> id;
    qint64 hour = 7;
    qint64 minute = 0;
    QList<qint64> days;
    QString label;

    // Opens the editor on `alarm`, or on a new 07:00 alarm.
    void begin(const std::optional<Alarm>& alarm);
    // Sends the edit (or the new alarm) and closes the editor.
    void save(TimeEngine& engine);
    void cancel();
    TimeAction action() const;

    // The editor's changes: the half of the day, a 12-hour hour in the current half, a
    // 24-hour hour, hour and minute steps that wrap, a weekday on or off, a quick time, the label.
    void setPM(bool pm);
    void setHour12(qint64 h);
    void setHour(qint64 h);
    void stepHour(qint64 d);
    void stepMinute(qint64 d);
    void setMinute(qint64 m);
    void toggle(qint64 day);
    void set(qint64 h, qint64 m);
    void setLabel(const QString& text);

signals:
    void openChanged();
    void edited();

private:
    void change(qint64 h, qint64 m, const QList<qint64>& d);
};

// The focus length as the tile edits it: the remembered custom length in the settings store
// (the app's unless given another), and the token that puts the keyboard into the length
// digits (the footer's custom pill bumps it, the focus pane's input takes the keyboard).
class FocusEdit : public QObject {
    Q_OBJECT
public:
    explicit FocusEdit(VetraStore* store = nullptr) : store_(store) {}
    // The length the custom pill offers: the remembered one, else 40 minutes.
    qint64 customFocus() const;
    // Sets a length from the wheel or typing (held to 5 to 180), remembering one that is not a preset.
    void setLength(TimeEngine& engine, qint64 minutes) const;
    int token() const { return token_; }
    void bump() {
        ++token_;
        emit changed();
    }

signals:
    void changed();

private:
    VetraStore* store_;
    int token_ = 0;
};

// The Time tile: focus cycle, countdown, stopwatch with laps and alarms, all read from the
// time engine; every control sends one action to it. While something rings, a ringing pane
// and the ring's answers take over.
class TimeTile : public Tile {
public:
    // Reads and acts on the run's time engine (`engine`), and holds the run's live line still
    // while the panel is open.
    TimeTile(IslandLiveService& live, TimeEngine& engine);
    static std::shared_ptr<Tile> make(IslandLiveService& live, TimeEngine& engine);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    TileGlyph glyph() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* foot(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;

    AlarmDraft& draft() { return *draft_; }
    FocusEdit& focusEdit() { return *focusEdit_; }
    // The live line it holds still; absent once it is gone.
    IslandLiveService* liveLine() const { return live_.data(); }
    // The time engine it reads; absent once it is gone.
    TimeEngine* engine() const { return engine_.data(); }

private:
    TileSpec spec_;
    QPointer<IslandLiveService> live_;
    QPointer<TimeEngine> engine_;
    std::unique_ptr<AlarmDraft> draft_;
    std::unique_ptr<FocusEdit> focusEdit_;
};

// The body and the footer, exposed for tests and screenshots.
QWidget* makeTimeBody(TimeEngine& engine, AlarmDraft& draft, FocusEdit& focusEdit, TileContext& ctx,
                      QWidget* parent = nullptr);
QWidget* makeTimeFoot(TimeEngine& engine, AlarmDraft& draft, FocusEdit& focusEdit, TileContext& ctx,
                      QWidget* parent = nullptr);

} // namespace vetra
