#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Wellbeing/Wellbeing.h"

#include <functional>
#include <memory>
#include <QAbstractButton>
#include <QObject>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class KitTween;
class PressStyle;
class WellbeingService;

// The water glass: a tapered tumbler whose wavy water rises to today's share of the goal, a
// tick on its wall per glass of the goal. A glass added from the tile sloshes the water and
// lets a "+1" rise; the level itself springs to its height. A click adds a glass.
class FillingGlass : public QAbstractButton {
    Q_OBJECT
public:
    FillingGlass(double level, int glasses, int goal, std::function<void()> add, QWidget* parent = nullptr);
    // Plays the splash (a glass was just added here).
    void splash();
    // Moves the water from `from` to its own level.
    void riseFrom(double from);
    double levelShown() const;
    bool splashing() const;
    QSize sizeHint() const override { return {88, 160}; }
    // The water line's top for a level in a glass `height` high (below the bottom when empty).
    static double waterTop(double level, double height);
    // The ticks' ends on the glass wall: one per glass of a goal of 2 to 16.
    static QList<QLineF> marks(int goal, const QRectF& glass);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double level_;
    int glasses_, goal_;
    PressStyle* press_;
    KitTween* level_tween_;
    KitTween* splash_;
};

// One nudge of the list: its symbol on a disc, its name and when it is next due; a click
// switches it on or off. Lit while hovered (only while the panel is open).
class NudgeRow : public QAbstractButton {
    Q_OBJECT
public:
    NudgeRow(const QString& label, const QString& symbol, const QString& when, bool on, std::function<void()> toggle,
             const TileContext& ctx, QWidget* parent = nullptr);
    const QString& when() const { return when_; }
    bool on() const { return on_; }
    QSize sizeHint() const override { return {200, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString label_, symbol_, when_;
    bool on_;
    PressStyle* press_;
    KitTween* hover_;
    const TileContext& ctx_;
};

class WellbeingTile;

// The tile's body: the start invitation, the water face with the nudge list, or the
// settings, rebuilt when the service or the tile changes.
class WellbeingBody : public QWidget {
    Q_OBJECT
public:
    enum class Face { start, water, settings };
    WellbeingBody(WellbeingTile& tile, WellbeingService& service, TileContext& ctx, QWidget* parent = nullptr);
    Face face() const { return face_; }
    // The lines on show (headline, amount, streak, nudge rows), for tests and assistive tools.
    QStringList lines() const { return lines_; }

private:
    void rebuild();
    QWidget* waterFace();
    QWidget* settingsView();

    WellbeingTile& tile_;
    WellbeingService& service_;
    TileContext& ctx_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    Face face_ = Face::start;
    QStringList lines_;
    int addsShown_ = 0;
    double levelShown_ = -1;
};

// The panel tile of water, stretches and rested eyes.
class WellbeingTile : public QObject, public Tile {
    Q_OBJECT
public:
    // `service` outlives the tile.
    explicit WellbeingTile(WellbeingService* service);
    static std::shared_ptr<Tile> make(WellbeingService& service);

    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    QWidget* foot(TileContext& ctx) override;
    QWidget* actions(TileContext& ctx) override;
    TileGlyph glyph() const override;
    void panelClosed(TileContext& ctx) override;

    bool editing() const { return editing_; }
    void setEditing(bool on);
    bool undoable() const { return undoable_; }
    int adds() const { return adds_; }
    void start();
    // A glass from the glass or the foot: counted, logged, and undoable for 6 s.
    void addGlass();
    void undo();
    void setUndoable(bool on);
    WellbeingService& service() const { return *service_; }

    // When a nudge is next due, from now: "now", "in 5 min", "in 1 h 30 min", "at 3:05";
    // "later" while no time is set.
    static QString dueText(std::optional<double> due, double now, const LocalCal& cal);

signals:
    void changed();

private:
    TileSpec spec_;
    WellbeingService* service_;
    bool editing_ = false;
    bool undoable_ = false;
    int adds_ = 0;
    QTimer undoWindow_;
};

} // namespace vetra
