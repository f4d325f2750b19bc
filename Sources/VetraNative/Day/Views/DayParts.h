#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace vetra {

class KitTween;
class TileContext;
class PressStyle;
class RollingDigits;

// The arc of a ring whose progress moves by itself at `rate` a second, drawn by the layer
// engine: between two settings the frame clock moves it, so nothing around it redraws.
// Running down (a negative rate) it empties to a dot and holds there; running up it fills
// and wraps from full to empty, round and round. A new setting that matches where the arc
// already is (within 0.004) keeps the running animation.
class RingView : public LayerHost {
    Q_OBJECT
public:
    explicit RingView(QWidget* parent = nullptr);
    void set(double progress, double rate, double lineWidth, const QColor& colour);
    const std::shared_ptr<ShapeLayer>& arc() const { return arc_; }
    // The animation now on the arc: when it was added (media time), from where, at what rate.
    struct Run {
        double at = 0, from = 0, rate = 0;
    };
    const std::optional<Run>& run() const { return run_; }
    static inline const QString runKey = QStringLiteral("run");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutArc();
    LayerPtr root_;
    std::shared_ptr<ShapeLayer> arc_;
    std::optional<Run> run_;
};

// The day tiles' progress ring in a 104-point square: a track, an arc from twelve o'clock
// clockwise for `progress` (never less than a dot) in the ring's ink, and a symbol in the
// centre. A still ring's arc springs to a new progress; a ring given a rate moves by itself
// (RingView). The outline skin draws ticks for the track and a thin arc. The centre symbol
// cross-fades when it changes and can bounce.
class DayRing : public QWidget {
    Q_OBJECT
public:
    explicit DayRing(QWidget* parent = nullptr, double lineWidth = 8);
    void set(double progress, std::optional<double> rate = std::nullopt);
    // The ring's ink (the tile's own when empty); the centre symbol and its ink (the ring's
    // when empty).
    void setInk(const QString& token);
    void setSymbol(const QString& symbol, const QString& ink = {});
    void bounce();

    double progress() const { return progress_; }
    std::optional<double> rate() const { return rate_; }
    const QString& symbol() const { return symbol_; }
    // The arc as it shows now (a still ring's spring), and whether the layer engine draws it.
    double shownProgress() const;
    RingView* layerArc() const { return layerArc_; }
    QSize sizeHint() const override { return {104, 104}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString inkToken() const;
    void syncLayerArc();
    double lineWidth_;
    double progress_ = 0;
    bool placed_ = false;
    std::optional<double> rate_;
    QString ink_;
    QString symbol_, symbolInk_;
    QString oldSymbol_, oldSymbolInk_;
    KitTween* arcTween_;
    KitTween* swapTween_;
    KitTween* bounceTween_;
    RingView* layerArc_ = nullptr;
};

// The start and stop button of the Time tile: the kit's primary button with "play.fill"
// and "Start", or "pause.fill" and the stop word while its clock runs; at least 64 wide.
class ClockPlayButton : public PindleButton {
    Q_OBJECT
public:
    ClockPlayButton(bool running, const QString& stopWord, std::function<void()> action, QWidget* parent = nullptr);
    bool running() const { return running_; }

private:
    bool running_;
};

// A tile label: an optional symbol then the text, 12 points semibold, in `ink` or the tile's
// ink when empty.
class DayLabel : public QWidget {
    Q_OBJECT
public:
    DayLabel(const QString& text, const QString& symbol = {}, const QString& ink = {}, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_, symbol_, ink_;
};

// The line under a quick-add field that says how its text will be read: a calendar symbol
// and the words, in `ink` (the tile's own when empty), 4 points in from the field's edge. It
// comes in at the end of `column` and leaves with the pop as the text turns typed or blank.
class DayHint : public QObject {
    Q_OBJECT
public:
    DayHint(QBoxLayout* column, QWidget* parent, const QString& ink = {});
    void set(const std::optional<QString>& hint);
    // The words shown, empty while there is no line.
    QString text() const;

private:
    QBoxLayout* column_;
    QWidget* parent_;
    QString ink_;
    QWidget* line_ = nullptr;
    class DayLabel* label_ = nullptr;
};

// Grey placeholder rows while a tile's data loads: an optional round check, a title bar and a
// shorter subtitle bar, their widths cycling over three patterns.
class DaySkeleton : public QWidget {
    Q_OBJECT
public:
    DaySkeleton(int rows, bool check, QWidget* parent = nullptr);
    // The rows at the top of a box that fills what room it gets: a body's content while it loads.
    static QWidget* filling(int rows, bool check, QWidget* parent);
    int rows() const { return rows_; }
    // The bar widths of row i: title, subtitle.
    static std::pair<double, double> widths(int row);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int rows_;
    bool check_;
};

// A 24-point round symbol button for rows: "wash-1" with a "muted-deep" symbol, "wash-2" and
// "ink" while the pointer is over it. The label is its tooltip and accessible name.
class DayRowButton : public QAbstractButton {
    Q_OBJECT
public:
    DayRowButton(const QString& symbol, const QString& label, std::function<void()> action, QWidget* parent = nullptr);
    bool hovered() const { return hover_; }
    QSize sizeHint() const override { return {24, 24}; }
    // Drawn at this opacity: a row fading the button in or out, without a graphics effect
    // (one inside a list's fade mask is not drawn at all).
    void setFade(double fade);
    double fade() const { return fade_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QString symbol_;
    bool hover_ = false;
    double fade_ = 1;
    PressStyle* press_;
    KitTween* hoverTween_;
};

// Splits a clock text at its first space: ("7:05", "AM"); a text without one is all digits.
std::pair<QString, QString> dayClockParts(const QString& text);

// Clock digits in the display face with a small upper-case suffix (a 12-hour clock's AM or
// PM) on the same baseline; changed digits roll under the kit's spring.
class DayClockText : public QWidget {
    Q_OBJECT
public:
    DayClockText(const QString& text, double size, const QString& ink, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setInk(const QString& ink);
    const QString& text() const { return text_; }
    // Letter spacing of the digits at a size, before the skin's tracking factor.
    static double trackingFactor(double size);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont digitsFont() const;
    static QFont suffixFont();
    QString text_;
    double size_;
    QString ink_;
    RollingDigits* roll_;
};

// One line of text that shrinks down to `minScale` of its size to fit its width before it is
// cut short, in a theme token's ink.
class DayFitText : public QWidget {
    Q_OBJECT
public:
    DayFitText(const QString& text, const QFont& font, const QString& token, double minScale, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setToken(const QString& token);
    const QString& text() const { return text_; }
    // The scale the text is drawn at in the current width.
    double scale() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    QString token_;
    double minScale_;
};

// A label whose ink is a theme token, resolved for the scheme of the tile it is drawn in
// (so it follows light and dark without being rebuilt).
class DayText : public QLabel {
    Q_OBJECT
public:
    DayText(const QString& text, const QString& token, QWidget* parent = nullptr) : QLabel(text, parent), token_(token) {}
    void setToken(const QString& token);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString token_;
};

// Takes a widget out of its tile at once and deletes it once the event in hand is over (it
// may be the control whose handler is running).
void retireDayWidget(QWidget* widget);

// A label in the skin's text or display face, coloured by a theme token.
QLabel* dayLabel(const QString& text, double size, double weight, const QString& token, QWidget* parent,
                 Theme::Face face = Theme::Face::text);
void setDayLabelInk(QLabel* label, const QString& token);

// Calls `tick` at the next moment a shown clock changes, as `wait` says (milliseconds from
// now, none for nothing moving), only while the owner is visible and the panel `ctx` is seen
// (open, on screens that are on): one owned timer.
class DayTicking : public QObject {
    Q_OBJECT
public:
    DayTicking(QWidget* owner, TileContext& ctx, std::function<std::optional<double>()> wait,
               std::function<void()> tick);
    void rearm();
    bool armed() const { return timer_.isActive(); }
    // Whether the panel can be seen.
    bool seen() const;
    // At each minute boundary (and a few milliseconds after it).
    static std::optional<double> everyMinute(double now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    TileContext& ctx_;
    std::function<std::optional<double>()> wait_;
    std::function<void()> tick_;
    QTimer timer_;
    Subscription seenChanges_;
};

} // namespace vetra
