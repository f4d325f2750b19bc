#pragma once

#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Panel/Kit/NativeSegments.h"
#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <optional>
#include <QAbstractButton>

class QVariantAnimation;

namespace vetra {

class KitTween;

// A row of pills, one per option, with the chosen one highlighted. The caller owns the
// selection: a tap only calls `pick`, and the highlight glides once the caller passes the
// new selection back. An absent selection, or one that matches no option, highlights
// nothing. The gel style draws blue gel segments in a white gel capsule. Tab reaches the row
// as one stop; Left and Right then pick the pill before or after the chosen one.
class SegmentedPills : public QWidget {
    Q_OBJECT
public:
    SegmentedPills(QList<SegmentOption> options, std::optional<QString> selection, bool compact,
                   std::function<void(const QString&)> pick, QWidget* parent = nullptr);
    void setSelection(std::optional<QString> selection);
    const std::optional<QString>& selection() const { return selection_; }
    const QList<SegmentOption>& options() const { return options_; }
    QList<QRectF> pillRects() const;
    QSize sizeHint() const override;
    // The platform's picker that stands in for the pills in the native control style.
    NativeSegments* native() const { return native_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    qsizetype selectedIndex() const;
    void refreshForm();
    NativeSegments* native_ = nullptr;
    QList<SegmentOption> options_;
    std::optional<QString> selection_;
    bool compact_;
    std::function<void(const QString&)> pick_;
    QRectF highlight_;
    QVariantAnimation* glide_;
};

// The kit's on/off switch (drawn track and knob; a gel check in the gel style). A tap
// writes the flipped value through `setOn`; the caller owns the value.
class PindleToggle : public QAbstractButton {
    Q_OBJECT
public:
    PindleToggle(const QString& label, std::function<bool()> isOn, std::function<void(bool)> setOn,
                 QWidget* parent = nullptr);
    bool on() const { return isOn_ && isOn_(); }
    QSize sizeHint() const override;
    // The platform's switch in the native control style.
    NativeSwitch* native() const { return native_; }
    // Where the knob shows now: 0 at the leading end, 1 at the trailing end.
    double knobShown() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refreshForm();
    std::function<bool()> isOn_;
    std::function<void(bool)> setOn_;
    NativeSwitch* native_ = nullptr;
    KitTween* knob_ = nullptr;
};

// Paints the round check: an `ink` ring when open, a filled disc with a check when done.
// `progress` (0 open, 1 done) draws the way between: the ring fades as the disc grows from
// 0.7 of its size and the check comes in.
void paintCheckMark(QPainter& painter, const QRectF& square, bool done, const TokenStyle& ink, ThemeName scheme);
void paintCheckMark(QPainter& painter, const QRectF& square, double progress, const TokenStyle& ink, ThemeName scheme);

// A tappable row: a round check, the title (struck through in "muted-deep" when done, at
// most two lines) and an optional second line. A tap calls `toggle`; the caller flips `done`.
class CheckRow : public QAbstractButton {
    Q_OBJECT
public:
    CheckRow(const QString& title, const std::optional<QString>& sub, bool done, std::function<void()> toggle,
             QWidget* parent = nullptr);
    void setDone(bool done);
    bool done() const { return done_; }
    bool showsSub() const { return sub_ && !sub_->isEmpty(); }
    QSize sizeHint() const override;
    // The platform's check box in the native control style.
    NativeCheck* native() const { return native_; }
    // How far the check has come (0 open, 1 done).
    double markShown() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refreshForm();
    QRectF checkRect() const;
    NativeCheck* native_ = nullptr;
    KitTween* mark_ = nullptr;     // the check, on a spring
    KitTween* titleInk_ = nullptr; // the title's ink, snappier
    std::function<void()> toggle_;
    QString title_;
    std::optional<QString> sub_;
    bool done_;
};

// A selectable capsule label, 28 points high.
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(const QString& text, bool selected, QWidget* parent = nullptr);
    void setSelected(bool selected);
    // How far the selected look has come (0 to 1).
    double selectedShown() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    bool selected_;
    KitTween* look_ = nullptr;
};

// Draws `text` on one line in `line` (left aligned) with the characters that differ from
// `previous` (matched from the right) `t` of the way through a roll: counting up the new
// ones rise from below while the old ones leave upwards, counting down the reverse; without
// `moves` they only cross-fade. Unchanged characters stay where they are. `tabular` sets each
// digit in a cell of one width (`TabularDigits`).
void paintRollingText(QPainter& painter, const QRectF& line, const QFont& font, const QString& previous,
                      const QString& text, double t, bool moves, bool countingDown = false, bool tabular = false);

// The large figures of the tiles in three sizes, in the skin's figures face.
class BigTime : public QWidget {
    Q_OBJECT
public:
    enum class Size { hero, big, small };
    // With `rolls`, a new text rolls its changed digits in (counting up) under the skin's
    // motion; without it the new text replaces the old at once.
    BigTime(const QString& text, Size size, const QString& ink, QWidget* parent = nullptr, bool rolls = false);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool rolls() const { return rolls_; }
    // Whether later changes roll (a clock that runs changes at once, one that stands rolls).
    void setRolls(bool rolls) { rolls_ = rolls; }
    // How far the last change has rolled (1 at rest).
    double rollShown() const;
    static double pointSize(Size size);
    static double tracking(Size size);
    QSize sizeHint() const override;
    // The scale the text is drawn at to fit `width`: at most 1, at least 0.6.
    double fitScale(double width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font() const;
    QString text_;
    QString previous_;
    Size size_;
    QString ink_;
    bool rolls_;
    bool rollMoves_ = false;
    KitTween* roll_ = nullptr;
};

// An integer shown with BigTime: plain decimal digits, a leading minus, no grouping; its
// digits roll.
class RollingNumber : public BigTime {
    Q_OBJECT
public:
    RollingNumber(int value, Size size, const QString& ink, QWidget* parent = nullptr)
        : BigTime(QString::number(value), size, ink, parent, true) {}
    void setValue(int value) { setText(QString::number(value)); }
};

} // namespace vetra
