#pragma once

#include "VetraCore/Panel/TileGlyph.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;

namespace vetra {

class KitMeter;
class TileContext;
class Visibility;
struct MotionCurve;

// The small helpers the usage meters share: the meter colours, the percent figure, fonts and
// the motion of a moving bar. Main thread only.
namespace UsageLook {
// The bar's fill token for a percent: "pink" from 90, "ink-amber" from 75, else the tile ink.
QString meterInk(double percent, const QString& tileInk);
// The figure's token: as the fill, with "ink" below 75.
QString figureInk(double percent);
// The percent rounded to a whole number, halves away from zero.
QString percentText(double percent);
// The theme colour of a token in the appearance windows draw with now.
QColor color(const QString& token);
// The text face of the current skin.
QFont text(double size, double weight);
// A bar moves by the kit's motion: none when the skin does not animate the panel, a fade
// under reduced motion, else the spring.
const MotionCurve& meterMotion();
// The calendar and hour preference the reset words use.
LocalCal calendar();
bool uses24h();
// Takes a view out of sight at once and deletes it when control is back in the event loop
// (a view may be dropped from inside its own signal).
void drop(QWidget* view);
// Drops every view of a column and empties it.
void clear(QLayout* column);
} // namespace UsageLook

// Gives its content the current time: once a minute, at the start of each minute, while the
// panel (`ctx`) is open and can be seen (`visibility`: the screens on and the window shown; the app's
// own when none is given); otherwise only when asked (`refresh`), with the time then. Opening
// the panel or the screens coming back gives the content the time at once.
class MinuteTick : public QObject {
    Q_OBJECT
public:
    MinuteTick(QObject* parent, TileContext& ctx, std::function<void(double now)> content,
               std::function<double()> clock = {}, Visibility* visibility = nullptr);
    bool ticking() const;
    double now() const { return now_; }
    // Calls the content with the current time.
    void refresh();

private:
    void decide();
    void fire();
    void reconsider();
    TileContext& ctx_;
    std::function<void(double)> content_;
    std::function<double()> clock_;
    Visibility& visibility_;
    QTimer* timer_;
    Subscription seenChanges_;
    double now_ = 0;
};

// A meter's bar: the kit's meter in the skin's control family, its fraction moving by
// `UsageLook::meterMotion` when the percent changes.
class UsageMeterBar : public QWidget {
    Q_OBJECT
public:
    UsageMeterBar(double percent, const QString& ink, double height, QWidget* parent = nullptr);
    void set(double percent, const QString& ink);
    double percent() const { return percent_; }
    QString ink() const { return ink_; }
    KitMeter* meter() const { return meter_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    double percent_;
    QString ink_;
    KitMeter* meter_;
    QVariantAnimation* move_;
};

// The large limit row: the title and the percent figure on one line, the bar under it and a
// note below (in "ink-pink" when `alarm`).
class UsageLimitRow : public QWidget {
    Q_OBJECT
public:
    UsageLimitRow(const QString& title, double percent, const QString& note, bool alarm, QWidget* parent = nullptr);
    void set(double percent, const QString& note, bool alarm);
    const QString& title() const { return title_; }
    const QString& note() const { return note_; }
    bool alarm() const { return alarm_; }
    UsageMeterBar* bar() const { return bar_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void place();
    QString title_;
    double percent_;
    QString note_;
    bool alarm_;
    UsageMeterBar* bar_;
};

// The compact bar: title, note and percent on one line, the bar under them.
class UsageBar : public QWidget {
    Q_OBJECT
public:
    UsageBar(const QString& title, double percent, const QString& note, double height, QWidget* parent = nullptr);
    void set(double percent, const QString& note);
    const QString& title() const { return title_; }
    const QString& note() const { return note_; }
    UsageMeterBar* bar() const { return bar_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    QString title_;
    double percent_;
    QString note_;
    double height_;
    UsageMeterBar* bar_;
};

// A head line: a brand mark, the name and, when known, the plan on the trailing side
// (normal), or the mark and the name centred in muted text (small).
class UsageAgentHead : public QWidget {
    Q_OBJECT
public:
    UsageAgentHead(BrandMark::Kind brand, const QString& name, const std::optional<QString>& plan,
                   bool small = false, QWidget* parent = nullptr);
    void setPlan(const std::optional<QString>& plan);
    const std::optional<QString>& plan() const { return plan_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BrandMark::Kind brand_;
    QString name_;
    std::optional<QString> plan_;
    bool small_;
};

// A head and one compact bar per row.
class UsagePair : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString title;
        double percent = 0; // 0-100
        QString note;
        bool operator==(const Row&) const = default;
    };
    UsagePair(BrandMark::Kind brand, const QString& name, const std::optional<QString>& plan, QList<Row> rows,
              bool small, QWidget* parent = nullptr);
    void set(const std::optional<QString>& plan, const QList<Row>& rows);
    QList<UsageBar*> bars() const { return bars_; }
    UsageAgentHead* head() const { return head_; }

private:
    QVBoxLayout* column_;
    UsageAgentHead* head_;
    QList<UsageBar*> bars_;
    bool small_;
};

// A list of large limit rows, rebuilt only when their titles change.
class UsageLimitRows : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString title;
        double percent = 0;
        QString note;
        bool alarm = false;
        bool operator==(const Row&) const = default;
    };
    UsageLimitRows(const QList<Row>& rows, double spacing, QWidget* parent = nullptr);
    void set(const QList<Row>& rows);
    QList<UsageLimitRow*> rowViews() const { return rows_; }

private:
    QVBoxLayout* column_;
    QList<UsageLimitRow*> rows_;
};

// Claude's two large limit rows.
class UsageLimits : public UsageLimitRows {
    Q_OBJECT
public:
    UsageLimits(const ClaudeUsage::Report& report, double now, QWidget* parent = nullptr);
    void set(const ClaudeUsage::Report& report, double now);
    // "Current session" and "Weekly".
    static QList<Row> rows(const ClaudeUsage::Report& report, double now, bool use24, const LocalCal& cal);
    // Whole minutes left until the reset, rounded up: "42 min" or "2 h 5 min"; none when the
    // reset is unknown or not later than now.
    static std::optional<QString> countdown(std::optional<double> resetsAt, double now);
};

// One compact bar per model's weekly limit.
class UsageModels : public QWidget {
    Q_OBJECT
public:
    UsageModels(const ClaudeUsage::Report& report, double now, QWidget* parent = nullptr);
    void set(const ClaudeUsage::Report& report, double now);
    static QList<UsagePair::Row> rows(const ClaudeUsage::Report& report, double now, bool use24, const LocalCal& cal);
    QList<UsageBar*> bars() const { return bars_; }

private:
    QVBoxLayout* column_;
    QList<UsageBar*> bars_;
};

// Lines of one-line muted text (elided), painted.
class UsageTextLines : public QWidget {
    Q_OBJECT
public:
    UsageTextLines(const QStringList& lines, QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    const QStringList& lines() const { return lines_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList lines_;
};

// What the usage would cost at list prices: this window's and today's.
class UsageSpend : public UsageTextLines {
    Q_OBJECT
public:
    explicit UsageSpend(const ClaudeUsage::Report& report, QWidget* parent = nullptr);
    void set(const ClaudeUsage::Report& report) { setLines(lines(report)); }
    static QStringList lines(const ClaudeUsage::Report& report);
};

// A symbol and a sentence that wraps beside it.
class UsageSymbolLine : public QWidget {
    Q_OBJECT
public:
    UsageSymbolLine(const QString& symbol, const QString& symbolInk, const QString& text, QWidget* parent = nullptr);
    void set(const QString& symbol, const QString& symbolInk, const QString& text);
    const QString& symbol() const { return symbol_; }
    const QString& symbolInk() const { return ink_; }
    const QString& text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    QString ink_;
    QString text_;
};

// Where Claude's figures come from, with a green seal when they are confirmed.
class UsageSourceLine : public UsageSymbolLine {
    Q_OBJECT
public:
    UsageSourceLine(const ClaudeUsage::Report& report, double now, QWidget* parent = nullptr);
    void set(const ClaudeUsage::Report& report, double now);
    struct Choice {
        ClaudeUsage::Source source;
        bool confirmed = false;
    };
    static Choice choose(const ClaudeUsage::Report& report);
};

// A 1-point rule in "hairline" across the width.
class UsageHairline : public QWidget {
    Q_OBJECT
public:
    explicit UsageHairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace vetra
