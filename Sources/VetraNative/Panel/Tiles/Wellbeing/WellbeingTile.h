#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Wellbeing/Wellbeing.h"

#include <memory>
#include <QObject>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class WellbeingService;

// The water glass: fills with today's share of the goal; a click logs a glass.
class WaterGlass : public QWidget {
    Q_OBJECT
public:
    WaterGlass(double fraction, std::function<void()> add, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(58, 72); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    double fraction_;
    std::function<void()> add_;
};

class WellbeingTile;

// The tile's body: the start invitation, the water face with the nudge list, or the
// settings, rebuilt when the service or the tile changes.
class WellbeingBody : public QWidget {
    Q_OBJECT
public:
    enum class Face { start, water, settings };
    WellbeingBody(WellbeingTile& tile, WellbeingService& service, QWidget* parent = nullptr);
    Face face() const { return face_; }
    // The lines on show (amount, streak, nudge rows), for tests and assistive tools.
    QStringList lines() const { return lines_; }

private:
    void rebuild();
    QWidget* waterFace();
    QWidget* settingsView();

    WellbeingTile& tile_;
    WellbeingService& service_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    Face face_ = Face::start;
    QStringList lines_;
};

// The panel tile of water, stretches and rested eyes.
class WellbeingTile : public QObject, public Tile {
    Q_OBJECT
public:
    explicit WellbeingTile(WellbeingService* service = nullptr);
    static std::shared_ptr<Tile> make();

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

    // "in 25 min", "at 10:30", "off": when a nudge is next due, from now.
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
