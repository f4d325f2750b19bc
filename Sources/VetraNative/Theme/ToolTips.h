#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vetra {

// The app's tooltips in its own look, in place of the platform style's boxes: the theme's
// raised colour with a hairline edge and rounded corners, the text face, a little below the
// pointer. Where a compositor blends the screen the corners are see-through; where none does
// the window keeps to its rounded shape, so nothing but the tip itself is ever drawn.
// One per application (`install`), over every widget's tooltip text. Main thread only.
class ToolTips : public QObject {
    Q_OBJECT
public:
    // Takes over the application's tooltips from now on; later calls do nothing.
    static void install();
    static ToolTips* installed();
    ~ToolTips() override;

    // The tip on screen, if any, and what it says.
    QWidget* shown() const;
    QString text() const;
    // The widget whose tip shows.
    QWidget* owner() const { return owner_; }

    void show(const QString& text, const QPoint& globalPos, QWidget* owner);
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ToolTips(QObject* parent);
    QPointer<QWidget> tip_;
    QPointer<QWidget> owner_;
    QTimer hideTimer_;
};

} // namespace vetra
