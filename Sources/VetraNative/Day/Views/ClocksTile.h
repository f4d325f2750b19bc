#pragma once

#include "VetraCore/Clocks/WorldClocks.h"
#include "VetraCore/Panel/Tile.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace vetra {

class PindleField;
class TileScroll;
class VetraStore;
namespace clocksTileDetail {
class ClockRowView;
}

// The saved world clocks and the city search of the Clocks tile. Reads the store once when
// made and writes every change at once. Main thread only.
class WorldClocksModel : public QObject {
    Q_OBJECT
public:
    explicit WorldClocksModel(VetraStore& store, QObject* parent = nullptr);

    const QStringList& ids() const { return ids_; }
    const QMap<QString, QString>& names() const { return names_; }
    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    int pick() const { return pick_; }
    // Table matches of the query whose zone has no clock yet, at most eight.
    QList<WorldCities::Match> matches() const;
    void add(const WorldCities::Match& match);
    void addPicked();
    void remove(const QString& id);
    bool move(int delta);
    void setPick(int pick);
    // The zones the system knows, for the search (tests pass their own); listed at the first
    // search, as the list costs the start a few milliseconds and most runs never search.
    mutable std::optional<QStringList> zones;

signals:
    void changed();

private:
    void save(const QStringList& ids, QMap<QString, QString> names);
    VetraStore& store_;
    QStringList ids_;
    QMap<QString, QString> names_;
    QString query_;
    int pick_ = 0;
};

// The panel's "World clocks" tile: the saved clocks with their times, a city search in the foot.
class ClocksTile : public QObject, public Tile {
    Q_OBJECT
public:
    explicit ClocksTile(VetraStore& store, QObject* parent = nullptr);
    static std::shared_ptr<Tile> make();

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* foot(TileContext& ctx) override;
    TileGlyph glyph() const override { return TileGlyph::ofSymbol(QStringLiteral("globe.americas.fill")); }
    WorldClocksModel& model() { return model_; }
    // The wall clock and the computer's zone; tests replace them.
    std::function<double()> now;
    std::function<QByteArray()> localZone;

private:
    TileSpec spec_;
    WorldClocksModel model_;
};

// What the body shows: the matches while a query is typed, else the clocks, else the empty state.
enum class ClocksBodyCase { matches, clocks, empty };

class ClocksBody : public QWidget {
    Q_OBJECT
public:
    ClocksBody(ClocksTile& tile, TileContext& ctx, QWidget* parent = nullptr);
    ClocksBodyCase shown() const { return case_; }
    QList<QWidget*> rows() const { return rows_; }
    void refresh();

private:
    QWidget* makeContent();
    void fillClocks(bool pop);
    void fillMatches();
    ClocksTile& tile_;
    TileContext& ctx_;
    QVBoxLayout* frame_;
    QPointer<QWidget> content_;
    ClocksBodyCase case_ = ClocksBodyCase::empty;
    QList<QWidget*> rows_;
    TileScroll* clockScroll_ = nullptr;
    QMap<QString, clocksTileDetail::ClockRowView*> clockRows_;
    std::optional<QStringList> matchesFor_;
};

// The foot: the search field, hidden at eight clocks.
class ClocksField : public QWidget {
    Q_OBJECT
public:
    ClocksField(ClocksTile& tile, QWidget* parent = nullptr);
    PindleField* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    ClocksTile& tile_;
    PindleField* field_;
};

} // namespace vetra
