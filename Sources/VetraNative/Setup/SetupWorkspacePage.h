#pragma once

#include "VetraCore/Panel/TileLayout.h"
#include "VetraNative/Setup/SetupPageViews.h"

#include <QWidget>

#include <optional>

namespace vetra {

class Tile;
class TileRegistry;

// Every change of the workspace page goes one way: a new layout is kept by the registry,
// stored, and the panel's tiles are arranged again at once. A layout equal to the one held
// changes nothing.
namespace WorkspaceWrite {
void write(TileRegistry& registry, const TileLayout& layout);
}

// One tile of the workspace page: handle, mark, name, arrows and its show switch. A row is
// dragged by its tile id (plain text) and takes drops of another tile's id.
class WorkspaceRow : public QWidget {
    Q_OBJECT
public:
    // `target` is the page's drop mark, shared by all rows.
    WorkspaceRow(Tile& tile, int index, int count, bool hidden, QString* target, TileRegistry& registry,
                 QWidget* parent = nullptr);
    static void move(TileRegistry& registry, const QString& id, int to);
    // Strings dropped on the row; whether a tile moved to the row's place.
    bool drop(const QStringList& dropped);
    bool targeted() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    Tile& tile_;
    int index_;
    QString* target_;
    TileRegistry& registry_;
    std::optional<QPoint> pressAt_;
};

} // namespace vetra
