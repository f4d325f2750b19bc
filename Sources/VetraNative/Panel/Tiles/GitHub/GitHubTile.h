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
    explicit GitHubTile(GitHubService& service, QObject* parent = nullptr);
    static std::shared_ptr<Tile> make();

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

// The week-by-day grid of rounded squares, newest week at the right edge.
class ContribGraph : public QWidget {
    Q_OBJECT
public:
    ContribGraph(QList<ContribDay> days, QString today, QWidget* parent = nullptr);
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

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QList<ContribDay> days_;
    QString today_;
    std::optional<ContribDay> hovered_;
    mutable int gridColumns_ = -1;
    mutable QList<QList<std::optional<ContribDay>>> grid_;
};

} // namespace vetra
