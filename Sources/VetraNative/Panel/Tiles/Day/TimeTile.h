#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Time/TimeReducer.h"

#include <memory>
#include <optional>
#include <QObject>
#include <QWidget>

namespace vetra {

class TimeEngine;

// The alarm being edited in the Time tile: opened on an alarm or on a new one, saved as one
// action. Lives with the tile, never stored.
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
    // A field changed while editing (the footer's "Rings in" line follows).
    void touch() { emit edited(); }
    TimeAction action() const;

signals:
    void openChanged();
    void edited();
};

// The Time tile: focus cycle, countdown, stopwatch with laps and alarms, all read from the
// time engine; every control sends one action to it. While something rings, a ringing pane
// and the ring's answers take over.
class TimeTile : public Tile {
public:
    TimeTile();
    static std::shared_ptr<Tile> make();

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    TileGlyph glyph() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* foot(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;

    AlarmDraft& draft() { return *draft_; }
    // The focus length the custom pill offers: the remembered one, else 40 minutes.
    static qint64 customFocus();
    // Sets a focus length from the wheel or typing, remembering one that is not a preset.
    static void setFocusLength(TimeEngine& engine, qint64 minutes);

private:
    TileSpec spec_;
    std::unique_ptr<AlarmDraft> draft_;
};

// The body and the footer, exposed for tests and screenshots.
QWidget* makeTimeBody(TimeEngine& engine, AlarmDraft& draft, QWidget* parent = nullptr);
QWidget* makeTimeFoot(TimeEngine& engine, AlarmDraft& draft, QWidget* parent = nullptr);

} // namespace vetra
