#pragma once

#include "VetraCore/Home/HomeTypes.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace vetra {

class AnswerGuard;
class HoldToConfirm;
class KitTween;
class PindleButton;
class PressStyle;

// A tappable cell of the tile: full width, fixed height, the kit's press feedback; a click
// calls `tap`. Its picture comes from paintCell.
class HomeCellButton : public QAbstractButton {
    Q_OBJECT
public:
    HomeCellButton(double height, const QString& accessibleName, std::function<void()> tap, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    virtual void paintCell(QPainter& painter, const QRectF& rect, ThemeName scheme, const TokenStyle& ink) = 0;

private:
    PressStyle* press_;
};

// One device of the Home tile: its symbol in a circle (the tile's ink when on), its name and
// the line under it (room and state, or "Waiting for approval" in pink with a clock). Raised
// with a near shadow when on, a veil when off. A click calls `toggle`.
class DeviceCell : public HomeCellButton {
    Q_OBJECT
public:
    static constexpr double height = 44;

    DeviceCell(const Device& device, bool on, bool waiting, std::function<void()> toggle, QWidget* parent = nullptr);
    // "lightbulb.fill", "heater.vertical"...: the heater words win over the kind.
    static QString symbol(const Device& device, bool on);
    const Device& device() const { return device_; }
    bool on() const { return on_; }
    bool waiting() const { return waiting_; }
    QString subLine() const;
    QSize sizeHint() const override;
    // This cell stands in for one that showed its device `wasOn` and `wasWaiting` far (0 to 1):
    // it moves from that look into its own with the cell animation.
    void carry(double wasOn, double wasWaiting);
    // How far it shows on and waiting now (0 to 1; a spring may overshoot).
    double onShown() const;
    double waitingShown() const;

protected:
    void paintCell(QPainter& painter, const QRectF& rect, ThemeName scheme, const TokenStyle& ink) override;
    void nextCheckState() override;

private:
    void paintLook(QPainter& painter, const QRectF& rect, ThemeName scheme, const TokenStyle& ink, double on,
                   double waiting);
    Device device_;
    bool on_;
    bool waiting_;
    KitTween* onTween_;
    KitTween* waitTween_;
};

// One scene: its badge, its name and "Scene" or its step count. A click calls `run`.
class SceneCell : public HomeCellButton {
    Q_OBJECT
public:
    SceneCell(const SceneOption& scene, std::function<void()> run, QWidget* parent = nullptr);
    static QString symbol(const QString& name);
    // "Scene", or "4 steps" (also "1 steps").
    static QString countLine(const SceneOption& scene);
    QSize sizeHint() const override;

protected:
    void paintCell(QPainter& painter, const QRectF& rect, ThemeName scheme, const TokenStyle& ink) override;

private:
    SceneOption scene_;
};

// Numbered steps: a numbered disc in the tile's ink, then the wrapping step text.
class StepList : public QWidget {
    Q_OBJECT
public:
    explicit StepList(const QStringList& steps, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList steps_;
};

// Text from outside in at most `lines` lines, the last keeping the text's end.
class KeptEndText : public QWidget {
    Q_OBJECT
public:
    KeptEndText(const QString& text, const QFont& font, int lines, QWidget* parent = nullptr);
    QStringList shownLines() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int lines_;
};

// One pending home proposal: its description (revealed, two lines at most whose last keeps
// its end, the whole in the tooltip), "Deny" and a 0.9 s "Hold to approve", both through the
// one guard of every answer.
class HomeAsk : public QWidget {
    Q_OBJECT
public:
    static constexpr double holdSeconds = 0.9;
    HomeAsk(const Proposal& proposal, std::function<void()> approve, std::function<void()> deny, QWidget* parent = nullptr);
    const Proposal& proposal() const { return proposal_; }
    AnswerGuard* guard() const { return guard_; }
    PindleButton* deny() const { return deny_; }
    HoldToConfirm* hold() const { return hold_; }
    KeptEndText* description() const { return description_; }

private:
    Proposal proposal_;
    AnswerGuard* guard_ = nullptr;
    PindleButton* deny_ = nullptr;
    HoldToConfirm* hold_ = nullptr;
    KeptEndText* description_ = nullptr;
};

// Two flexible columns of cells, 8 points apart both ways.
QWidget* cellGrid(const QList<QWidget*>& cells, QWidget* parent = nullptr);
// The same two columns as one widget per line, for a tile list: a list paints only the lines
// it shows, where one tall grid would be drawn whole behind its faded edges.
QList<QWidget*> cellRows(const QList<QWidget*>& cells);

} // namespace vetra
