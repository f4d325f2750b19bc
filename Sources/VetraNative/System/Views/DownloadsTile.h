#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/System/Downloads.h"

#include <functional>
#include <memory>
#include <optional>
#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class DownloadsWatcher;

// A ring of a download's progress (a ring of dots while the size is unknown) around a
// file-type icon.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(std::optional<double> fraction, double size, double line, const QString& fileName, double iconSize,
                 QWidget* parent = nullptr);
    // The arc drawn: at least 2% of the circle.
    static double arcFraction(double fraction) { return std::max(fraction, 0.02); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<double> fraction_;
    double size_;
    double line_;
    QString fileName_;
    double iconSize_;
};

// A finished download: a button that shows the file in the file manager.
class DoneRow : public QAbstractButton {
    Q_OBJECT
public:
    DoneRow(const Download& d, const QString& path, std::function<void()> reveal, const TileContext& ctx,
            QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    Download d_;
    QString path_;
    bool hover_ = false;
    const TileContext& ctx_;
};

// The Downloads tile's body in its four states.
class DownloadsBody : public QWidget {
    Q_OBJECT
public:
    enum class State { welcome, denied, list, empty };
    DownloadsBody(DownloadsWatcher& watcher, TileContext& ctx, QWidget* parent = nullptr);
    State state() const { return state_; }
    // The lead of a list: the first with a total of 1 or more, else the first.
    static std::optional<Download> lead(const QList<Download>& active);
    // "42%" of a download with a total, "Downloading" without.
    static QString headline(const Download& d);
    // The names shown, lead first, then the other active rows, then the finished ones.
    QStringList shownNames() const { return names_; }

private:
    void rebuild();
    QWidget* list(QWidget* parent, const QList<Download>& active, const QList<Download>& recent, bool withDone);

    DownloadsWatcher& watcher_;
    TileContext& ctx_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    State state_ = State::empty;
    QStringList names_;
};

class DownloadsTile : public Tile {
public:
    // `watcher` outlives the tile.
    explicit DownloadsTile(DownloadsWatcher* watcher);
    static std::shared_ptr<Tile> make(DownloadsWatcher& watcher);
    DownloadsWatcher& watcher() const { return *watcher_; }

    const TileSpec& spec() const override { return spec_; }
    // "2 going" while downloads run.
    QString meta() const override;
    bool live() const override;
    QWidget* body(TileContext& ctx) override;
    // Lists the folder again while it could not be read.
    void panelOpened(TileContext& ctx) override;

private:
    TileSpec spec_;
    DownloadsWatcher* watcher_;
};

} // namespace vetra
