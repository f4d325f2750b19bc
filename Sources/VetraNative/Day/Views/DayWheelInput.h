#pragma once

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QWidget>

namespace vetra {

class KitTween;
class TileContext;

// Makes a number shown by `content` adjustable: the wheel (a trackpad's precise scroll gives a
// step every 10 points, a notched wheel one a notch), a vertical drag (a step every 14 points,
// up is more), the arrow keys and typed digits while it has the keyboard. It takes the
// keyboard on a click or when its focus token changes; Return gives the keyboard back. Its
// rounded face shows the tile's ink while hovered (with the panel `ctx` open) and, with a ring, while
// it has the keyboard. `step` gets a signed count of steps and applies it itself; `set` gets a
// typed value within the range.
class DayWheelInput : public QWidget {
    Q_OBJECT
public:
    DayWheelInput(QWidget* content, const QString& label, int low, int high, std::function<void(int)> step,
               std::function<void(int)> set, double padding, const TileContext& ctx, QWidget* parent = nullptr);

    // What assistive technology reads as the value ("7", "25 minutes").
    void setValue(const QString& value);
    // A new token takes the keyboard; `adoptFocusToken` takes one as the current one quietly.
    void setFocusToken(int token);
    void adoptFocusToken(int token) { token_ = token; }
    QWidget* content() const { return content_; }
    const QString& typed() const { return typed_; }
    bool hovered() const { return hover_; }

    // The typing rule on its own: what `typed` becomes and the value to set (if any) when the
    // digit `c` comes after `typed`, for a range up to `high`.
    struct Typing {
        QString typed;
        std::optional<int> set;
    };
    static std::optional<Typing> type(const QString& typed, QChar c, int low, int high);

    // Wheel steps from one event: precise deltas add up in `pixelAcc` (points, a step every
    // 10), notched ones in `angleAcc` (a step a notch, 120 eighths of a degree). Each step is
    // +1 or -1, in order.
    static QList<int> wheelSteps(double& pixelAcc, double& angleAcc, double pixelY, double angleY, bool inverted);

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QWidget* content_;
    int low_, high_;
    std::function<void(int)> step_;
    std::function<void(int)> set_;
    int token_ = 0;
    bool hover_ = false;
    const TileContext& ctx_;
    QString typed_;
    double acc_ = 0;
    double angleAcc_ = 0;
    std::optional<double> pressY_;
    bool dragging_ = false;
    int dragged_ = 0;
    KitTween* hoverTween_;
    KitTween* focusTween_;
};

} // namespace vetra
