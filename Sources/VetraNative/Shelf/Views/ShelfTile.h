#pragma once

#include "VetraCore/Shortcuts/ShortcutTypes.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Shelf/ShelfFile.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QMenu;

namespace vetra {

class IconButton;
class KitTween;
class ShelfHub;
class ShelfModel;
class TileContext;
class StatusText;

// What the tile does with a file on the desktop: opens it with its default application, or
// shows it selected in the file manager.
struct ShelfFileActions {
    std::function<void(const QUrl&)> open;
    std::function<void(const QUrl&)> reveal;
    static ShelfFileActions desktop();
};

// The shelf shortcut's keys and "opens the shelf on the pill", while that shortcut is on
// and has keys; nothing otherwise. Follows the shortcuts as they change.
class ShelfKeyHint : public QWidget {
    Q_OBJECT
public:
    using Rows = std::function<QList<ShortcutView>()>;
    static inline const QString words = QStringLiteral("opens the shelf on the pill");
    // Said instead where the keys written out leave no room for the whole sentence.
    static inline const QString shortWords = QStringLiteral("opens the shelf");
    // `rows`: the shortcut rows to read (the app's shortcuts when empty).
    explicit ShelfKeyHint(Rows rows = {}, QWidget* parent = nullptr);
    // The keys as shown, or none while the hint shows nothing.
    const std::optional<QString>& keys() const { return keys_; }
    void follow();
    QSize sizeHint() const override;
    // The size within `room` points of width: the short words where the whole sentence
    // does not fit.
    QSize sizeFor(double room) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Rows rows_;
    std::optional<QString> keys_;
    QWidget* cap_ = nullptr;
};

// The empty shelf: a fan of three file icons over "Drop files here", a line saying files can
// also go onto the notch, and the shelf shortcut's hint, in a dashed frame. While a drag is
// over it the fan spreads wider, tilts more and lifts, the title says "Let go to keep them",
// the frame fills and the zone grows to 1.02 (not under reduce motion), along the kit's
// spring.
class DropZone : public QWidget {
    Q_OBJECT
public:
    static inline const QString restTitle = QStringLiteral("Drop files here");
    static inline const QString dragTitle = QStringLiteral("Let go to keep them");
    static inline const QString line = QStringLiteral("Or on the pill. Drag them out to anywhere.");

    explicit DropZone(ShelfKeyHint::Rows rows = {}, QWidget* parent = nullptr);
    void setTargeted(bool on);
    bool targeted() const { return targeted_; }
    // How far the zone has come towards its look under a drag (0 to 1; a spring may pass 1).
    double targetShown() const;

    // Icon i of the fan (0 the PDF, 1 the folder, 2 the picture) as drawn now: its centre
    // from the fan's centre, and its turn in degrees.
    struct FanIcon {
        QPointF offset;
        double degrees = 0;
    };
    FanIcon fanIcon(int i) const;
    // The whole zone's scale about its centre.
    double scale() const;
    // The frame as drawn now: its fill and line in the tile's ink at these opacities, the
    // line's width and its dashes (points on, points off).
    struct Frame {
        double fill = 0;
        double line = 0;
        double width = 0;
        QList<double> dashes;
    };
    Frame frame() const;
    ShelfKeyHint* hint() const { return hint_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Column {
        QRectF fan, title, line, hint;
    };
    Column column() const;
    void placeHint();
    const QImage& fanPicture(double dpr);

    bool targeted_ = false;
    KitTween* target_;
    ShelfKeyHint* hint_;
    QImage fan_;
    QString fanKey_;
};

// One file on the shelf: its icon or thumbnail (dimmed and named "Gone" once the file is
// gone) over its name. While hovered (only with the panel open) it lights, its icon grows
// to 1.06 and a remove button shows at its corner. A double click opens the file, a drag
// takes it out, its menu opens, shows or removes it.
class FileCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSide = 44;
    FileCell(ShelfModel& shelf, TileContext& ctx, const ShelfFile& file, ShelfFileActions actions,
             QWidget* parent = nullptr);
    const ShelfFile& file() const { return file_; }
    void setFile(const ShelfFile& file);
    bool gone() const { return !file_.url; }
    // The name under the icon: the file's, or "Gone".
    QString shownName() const { return gone() ? QStringLiteral("Gone") : file_.name; }
    bool hovered() const { return hover_; }
    // How far the hover look has come (0 to 1).
    double hoverShown() const;
    double iconScale() const;
    IconButton* removeButton() const { return remove_; }
    // The menu's entries in order, each with whether it does anything.
    QList<std::pair<QString, bool>> menuEntries() const;
    // Runs the menu entry of that title.
    void choose(const QString& entry);
    // The cell's height: the icon, its name and their padding.
    static int height();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void setHover(bool on);
    void refreshPictures();

    ShelfModel& shelf_;
    TileContext& ctx_;
    ShelfFile file_;
    ShelfFileActions actions_;
    bool hover_ = false;
    KitTween* hoverTween_;
    KitTween* grow_;
    KitTween* thumbTween_;
    QImage icon_, thumb_;
    IconButton* remove_;
    std::optional<QPointF> pressAt_;
    Subscription pictures_;
};

// The shelf's files three to a row, each cell as wide as its column, rows 6 points apart.
// A new file's cell comes in with the kit's insertion, a removed one leaves where it stood,
// and the others glide to their new places along the kit's spring.
class ShelfGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int columns = 3, gap = 6;
    ShelfGrid(ShelfModel& shelf, TileContext& ctx, ShelfFileActions actions, QWidget* parent = nullptr);
    void setFiles(const QList<ShelfFile>& files, bool animate);
    QList<FileCell*> cells() const;
    // Where cell `index` rests in a grid `width` wide.
    static QRect slot(int index, int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();

    ShelfModel& shelf_;
    TileContext& ctx_;
    ShelfFileActions actions_;
    QList<QPointer<FileCell>> cells_;
    QHash<FileCell*, QRect> from_;
    KitTween* glide_;
};

// The Shelf tile's body: the drop zone while the shelf is empty, else the grid of files in
// a scrolling list, with a dashed outline over it while a drag is over the tile. Files
// dropped on it go onto the shelf ("Kept on the shelf"); a drop without any file is refused.
class ShelfBody : public QWidget {
    Q_OBJECT
public:
    enum class Face { empty, files };
    ShelfBody(ShelfHub& hub, TileContext& ctx, ShelfFileActions actions = ShelfFileActions::desktop(),
              ShelfKeyHint::Rows rows = {}, QWidget* parent = nullptr);
    Face face() const { return face_; }
    bool targeted() const { return targeted_; }
    void setTargeted(bool on);
    // How far the outline over the files has come in (0 to 1).
    double outlineShown() const;
    DropZone* dropZone() const;
    ShelfGrid* grid() const { return grid_; }
    QSize sizeHint() const override { return {268, 220}; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void rebuild();

    ShelfHub& hub_;
    TileContext& ctx_;
    ShelfFileActions actions_;
    ShelfKeyHint::Rows rows_;
    QBoxLayout* frame_;
    QWidget* content_ = nullptr;
    ShelfGrid* grid_ = nullptr;
    QWidget* outline_;
    KitTween* outlineTween_;
    Face face_ = Face::empty;
    bool built_ = false;
    bool targeted_ = false;
    bool rebuilding_ = false;
    bool again_ = false;
    QList<Subscription> subs_;
};

// The tile's foot: "Clear" while the shelf holds files; it hides itself while it is empty.
class ShelfFoot : public QWidget {
    Q_OBJECT
public:
    explicit ShelfFoot(ShelfModel& shelf, QWidget* parent = nullptr);

private:
    void follow();
    ShelfModel& shelf_;
    Subscription sub_;
};

} // namespace vetra
