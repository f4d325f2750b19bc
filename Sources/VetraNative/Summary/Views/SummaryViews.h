#pragma once

#include "VetraCore/Summary/SummaryEntries.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Motion.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class AnswerGuard;
class KitTween;
class RollingDigits;
class SummaryLive;
class SummaryService;
class TileContext;
class TileScroll;

// Whether the summary's motion is reduced: a skin that keeps the panel still, or the app's
// or the desktop's reduce-motion choice.
bool summaryMotionReduced();
// The movement of the list's changes and counts: a 0.2 s ease-in-out when motion is reduced,
// else the kit's spring.
const MotionCurve& summaryMove();
// How an entry looks as it leaves: done rows fade and shrink to 0.9 toward their top edge,
// other rows, the calm line and the show-more line fade with a 3-point blur, labels fade;
// only a fade when motion is reduced.
SwapLook summaryAway(SummaryEntry::Kind kind, SummaryEntry::Section section);

// The tile's body: the board as one list of entries, worked out again at every minute
// boundary while the panel is open and whenever the summary's state changes. An entry that
// stays keeps its view, which shows a change in place and repaints only then (a row whose
// controls or marks change is made anew); views move into the new order, new ones fade in and
// those that went fade out, and at every opening of the panel the whole list arrives again
// top to bottom, 35 ms apart.
class SummaryBody : public QWidget {
    Q_OBJECT
public:
    SummaryBody(SummaryService& summary, TileContext& ctx, QWidget* parent = nullptr);

    void refresh();
    const QList<SummaryEntry>& entries() const { return entries_; }
    QWidget* view(const QString& entryId) const { return views_.value(entryId); }
    bool open() const { return open_; }
    void toggleOpen();
    // When the next minute boundary redraws the list; none while the panel is closed.
    std::optional<double> nextTickAt() const { return nextTick_; }
    // Entries that went, while they fade out where they stood.
    QList<QWidget*> leaving() const;

private:
    QWidget* make(const SummaryEntry& entry, int index, bool arrive);
    void leave(QWidget* view, const SummaryEntry& entry);
    // Shows `now` in the view made for `before`; false when it needs a view of its own.
    bool updateInPlace(QWidget* view, const SummaryEntry& before, const SummaryEntry& now, bool animate);
    void armTick();
    void reconsiderMarks();

    SummaryService& summary_;
    TileContext& ctx_;
    QVBoxLayout* frame_;
    QPointer<TileScroll> scroll_;
    QList<SummaryEntry> entries_;
    QHash<QString, QPointer<QWidget>> views_;
    QList<QPointer<QWidget>> leaving_;
    QSet<QString> shown_;
    bool open_ = false;
    bool replay_ = false;
    QTimer minute_;
    std::optional<double> nextTick_;
};

// One row: its mark, title and state, and at its end the control that answers it or a
// live mark; done rows offer their own clear button while hovered. A row that answers an ask
// shows under its title what it approves (the command, head and tail, or the plan's first
// lines), and its Approve and Deny answer through the one guard of every answer control
// (`AnswerGuard`): faded and deaf for half a second after the row appears, moves, or shows
// another ask.
class SummaryRowView : public QWidget {
    Q_OBJECT
public:
    SummaryRowView(SummaryService& summary, TileContext& ctx, const Summary::Item& item,
                   SummaryEntry::Section section, QWidget* parent = nullptr);
    const Summary::Item& item() const { return item_; }
    // Shows another state of the same item, repainting only when its look changes; false when
    // it takes other controls or marks (the row is then made anew).
    bool setItem(const Summary::Item& item);
    bool hovered() const { return hover_; }
    // The controls at the row's end, by their labels ("Approve", "Deny", "Stop", ...).
    QStringList controls() const;
    // Clicks the control as the pointer does: pressed and let go on it.
    void press(const QString& control);
    SummaryLive* live() const { return live_; }
    // Approve and Deny take a press now.
    bool answerReady() const;
    AnswerGuard* guard() const { return guard_; }
    // The row's plan is all of the plan, and each of its lines shows uncut at the row's width.
    bool planShownWhole() const;
    // What the row shows under its title of what it approves, line by line as drawn.
    QStringList askedLines() const;
    // Every text the row draws, as drawn: its title and state as cut to their room, then
    // what it approves.
    QStringList drawnTexts() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutControls();
    void paintMark(QPainter& p, const QRectF& square) const;
    QStringList askedLinesAt(double width) const;
    struct Cut;
    // The title and state as cut to the room they have now (kept between paints).
    const Cut& cutTexts() const;
    int heightAt(double width) const;
    double measuredWidth() const;

    SummaryService& summary_;
    TileContext& ctx_;
    Summary::Item item_;
    bool need_;
    bool done_;
    bool hover_ = false;
    QList<QWidget*> answer_;
    QWidget* clear_ = nullptr;
    SummaryLive* live_ = nullptr;
    SummaryLive* edge_ = nullptr;
    SummaryLive* halo_ = nullptr;
    AnswerGuard* guard_ = nullptr;
    double trailing_ = 0;
    // The texts as last cut to their room: the row repaints under its pulses on every frame,
    // and measuring the cut is the dearest part of a paint.
    struct Cut {
        QString fonts;
        double room = -1, end = -1;
        QString title, state;
        double titleW = 0;
    };
    mutable Cut cut_;
};

// A section's label: its symbol and title, the count, and for the done section a Clear
// button while hovered.
class SummaryLabelView : public QWidget {
    Q_OBJECT
public:
    SummaryLabelView(const QString& text, const QString& symbol, const QString& ink, std::optional<qsizetype> count,
                     std::function<void()> clear, TileContext& ctx, QWidget* parent = nullptr);
    bool clearShown() const;
    // Shows another count, rolling to it when `roll`.
    void setCount(qsizetype count, bool roll);
    RollingDigits* roll() const { return roll_; }
    QSize sizeHint() const override { return {200, 22 + contentsMargins().top()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QString text_, symbol_, ink_;
    std::optional<qsizetype> count_;
    TileContext& ctx_;
    RollingDigits* roll_;
    QWidget* clear_ = nullptr;
};

// "Nothing needs you" beside the mascot (or a seal in the professional look), which settles
// upright once when it first shows; a line built again for a list that already showed it
// starts settled.
class SummaryCalmLine : public QWidget {
    Q_OBJECT
public:
    explicit SummaryCalmLine(bool settled = false, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 34}; }
    bool settling() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    KitTween* settle_;
    bool settled_ = false;
};

} // namespace vetra
