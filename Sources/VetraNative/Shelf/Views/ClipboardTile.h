#pragma once

#include "VetraCore/Shelf/ClipHistory.h"
#include "VetraCore/Support/Subscription.h"

#include <QAbstractButton>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class IconButton;
class KitTween;
class PressStyle;
class ShelfHub;
class TileContext;

// One copy in the Clipboard tile: its badge, its text and age; the newest stands larger on
// top. A click pastes it; hovering (only while the panel is open) lights the row and shows
// "Play in the panel" for a video link and "Forget this copy".
class ClipRow : public QAbstractButton {
    Q_OBJECT
public:
    // A row of the sample has no actions and takes no clicks.
    ClipRow(ShelfHub* hub, TileContext& ctx, const ClipEntry& entry, bool latest, double now,
            QWidget* parent = nullptr);
    const ClipEntry& entry() const { return entry_; }
    bool latest() const { return latest_; }
    bool hovered() const { return hover_; }
    // How far the hover look has come (0 to 1).
    double hoverShown() const;
    IconButton* forget() const { return forget_; }
    IconButton* play() const { return play_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void setHover(bool on);
    // The hover actions fade with the hover look: hidden at 0, drawn plainly at 1.
    void showActions(double shown);
    double badge() const { return latest_ ? 32 : 28; }
    double textWidth(int width) const;
    int labelLines(int width) const;

    ShelfHub* hub_;
    TileContext& ctx_;
    ClipEntry entry_;
    bool latest_;
    double now_;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
    KitTween* hoverTween_ = nullptr;
    IconButton* play_ = nullptr;
    IconButton* forget_ = nullptr;
    Subscription pictures_;
};

// The Clipboard tile's body: the switch's invitation while history is off, a dimmed sample
// while it is empty, else the copies newest first. An older row that was not there before
// comes in with the kit's insertion (also the copy that was newest until another arrived),
// one that goes leaves with its removal; the newest row only changes its face.
class ClipboardBody : public QWidget {
    Q_OBJECT
public:
    enum class Face { off, empty, list };
    ClipboardBody(ShelfHub& hub, TileContext& ctx, QWidget* parent = nullptr);
    Face face() const { return face_; }
    QList<ClipRow*> rows() const;
    // The sample's copies: made up, timed back from `now`.
    static QList<ClipEntry> sample(double now);

private:
    void rebuild();

    ShelfHub& hub_;
    TileContext& ctx_;
    QVBoxLayout* frame_;
    QWidget* content_ = nullptr;
    Face face_ = Face::off;
    QSet<QString> olderIds_;
    bool built_ = false;
    QList<Subscription> subs_;
};

// The tile's foot: "Clear" (not while empty) and "Turn off", shown while history is on.
class ClipboardFoot : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardFoot(ShelfHub& hub, QWidget* parent = nullptr);
    QAbstractButton* clear() const { return clear_; }

private:
    void follow();

    ShelfHub& hub_;
    QAbstractButton* clear_;
    QList<Subscription> subs_;
};

} // namespace vetra
