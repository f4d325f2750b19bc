#pragma once

#include "VetraCore/GitHub/GitHubContrib.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Theme/ThemeName.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace vetra {

class GitHubService;

// The panel's GitHub card, "github": a user's public contribution graph with streaks, a
// user-name form, a loading view or a welcome. Main thread only.
class GitHubTile : public QObject, public Tile {
    Q_OBJECT
public:
    // `service` outlives the tile.
    explicit GitHubTile(GitHubService& service, QObject* parent = nullptr);
    static std::shared_ptr<Tile> make(GitHubService& service);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* actions(TileContext& ctx) override;
    TileGlyph glyph() const override { return TileGlyph::ofBrand(BrandMark::Kind::github); }
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;
    bool escape(TileContext& ctx) override;

    GitHubService& service() const { return service_; }
    bool editing() const { return editing_; }
    void setEditing(bool on);
    void save(const QString& name);
    // Deterministic demo days for the welcome's preview, newest first.
    static QList<ContribDay> sample(double now, int days);

signals:
    void changed();

private:
    TileSpec spec_;
    GitHubService& service_;
    bool editing_ = false;
};

enum class GitHubBodyCase { welcome, field, face, problem, loading };

class GitHubBody : public QWidget {
    Q_OBJECT
public:
    GitHubBody(GitHubTile& tile, QWidget* parent = nullptr);
    static GitHubBodyCase decide(bool hasUser, bool editing, bool hasOwnCalendar, bool problem, bool loading);
    GitHubBodyCase shown() const { return case_; }
    QWidget* content() const { return content_; }
    void refresh();

private:
    void rebuild();
    GitHubTile& tile_;
    QVBoxLayout* frame_;
    QPointer<QWidget> content_;
    GitHubBodyCase case_ = GitHubBodyCase::welcome;
    QString builtFor_;
};

class KitTween;

// The week-by-day grid of rounded squares, newest week at the right edge. A calendar fetched
// at a time the service has not played yet sweeps in square by square (column by column from
// the left) when it first shows; a hovered square grows a little within a ring of the tile's
// ink. Previews (no service) never sweep.
class ContribGraph : public QWidget {
    Q_OBJECT
public:
    ContribGraph(QList<ContribDay> days, QString today, QWidget* parent = nullptr, double fetched = 0,
                 GitHubService* service = nullptr);
    static int columns(double width);
    static QColor color(int level, ThemeName scheme);
    // Month labels by column, never in the last two columns, at least three apart.
    static QList<std::pair<int, QString>> months(const QList<QList<std::optional<ContribDay>>>& grid);
    const std::optional<ContribDay>& hovered() const { return hovered_; }
    int weeks() const { return columns(width()); }
    // The grid of the current width, made once per column count.
    const QList<QList<std::optional<ContribDay>>>& gridNow() const;
    std::function<void()> onHover;
    QSize sizeHint() const override { return {330, 118}; }
    // Plays the sweep once per fetched calendar (remembered in the service's `played`).
    void fill();
    // When the square of column c and row r starts to come in, in seconds after the sweep.
    static double delay(int column, int row) { return column * 0.022 + row * 0.012; }
    // How far a square has come in (0 hidden, 1 in place; a spring may pass 1).
    double squareShown(int column, int row) const;
    bool shown() const { return shown_; }
    // How far the hovered look has come for a day (0 to 1).
    double hoverShown(const QString& date) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void setHovered(const std::optional<ContribDay>& day);
    QList<ContribDay> days_;
    QString today_;
    double fetched_;
    QPointer<GitHubService> service_;
    bool shown_ = true;
    std::optional<double> sweepAt_;
    KitTween* sweep_;
    KitTween* hoverIn_;
    KitTween* hoverOut_;
    QString leaving_;
    std::optional<ContribDay> hovered_;
    mutable int gridColumns_ = -1;
    mutable QList<QList<std::optional<ContribDay>>> grid_;
};

} // namespace vetra
