#pragma once

#include "VetraCore/Shelf/ClipPickerModel.h"
#include "VetraNative/Platform/PasteKeys.h"

#include <optional>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QScreen;

namespace vetra {

class ShelfHub;

// The floating clipboard picker the clipboard shortcut opens over any window: a search line,
// nine rows of the history and key hints. It takes the keyboard while open (X11 sends keys
// only to the focused window), remembers the window the user was in, and on a pick puts the
// entry on the clipboard, closes, gives that window the focus back and pastes into it.
class ClipPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickFlashMs = 380;
    static constexpr int closeMs = 100;

    // `hub` outlives the picker. `screenOf` gives the screen the picker shows on (the
    // notch's); without it, the primary screen.
    ClipPicker(ShelfHub& hub, bool offscreen, std::function<QScreen*()> screenOf = {}, QWidget* parent = nullptr);

    ClipPickerModel& model() { return model_; }
    const ClipPickerModel& model() const { return model_; }
    ShelfHub& hub() const { return hub_; }
    const std::optional<PasteWindow>& target() const { return target_; }
    bool open_() const { return isVisible() && model_.shown; }

    void open();
    void close(bool paste);
    // A compositor came or went: an open picker is shown again over the notch's new window,
    // in a window for the desktop as it is now.
    void remakeWindow();
    void toggle();
    void pick(const ClipEntry& entry);
    // A key as the picker reads it; true when taken.
    bool key(int key, Qt::KeyboardModifiers modifiers, const QString& text);

    // What the empty picker says when the last copy was turned away for its size.
    static QString tooLargeSentence();
    // What the card says in place of rows (history off, empty, nothing matching); empty while
    // rows show.
    QString emptyText() const;
    // The empty card's "Turn on" while the history is off.
    void turnOn();

    // Told after a close with the outcome of the paste (tests, logs).
    std::function<void(bool pasted)> onClosed;

    // The card's geometry inside the window: the window is the card.
    QRectF cardRect() const;
    QRectF rowRect(int index) const;
    // How far the card has come in (0 to 1) and where the highlight stands (a row index).
    double shownValue() const;
    double highlightAt() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    void place();
    // Placed, above the pill and with the keys.
    void showOnScreen();
    // The window as large as the card, shaped to its rounded outline.
    void fitCard();
    QSize cardWindowSize() const;
    // The model changed what the card holds: the window follows, and the card is drawn again.
    void changed();
    bool canPaste() const;


    ShelfHub& hub_;
    ClipPickerModel model_;
    bool offscreen_;
    std::function<QScreen*()> screenOf_;
    std::optional<PasteWindow> target_;
    QTimer pickTimer_;
    QTimer closeTimer_;
    // The card's coming and going (0 away, 1 shown), the highlight's row (it glides between
    // rows) and the copied mark's arrival.
    class KitTween* shownTween_ = nullptr;
    class KitTween* glide_ = nullptr;
    class KitTween* copiedTween_ = nullptr;
    int glideTo_ = -1;
    bool pasteAfterClose_ = false;
    // Its window is being made again: the old one losing the keys closes nothing.
    bool remaking_ = false;
    QRegion shape_;
};

} // namespace vetra
