#include "VetraNative/Usage/Views/UsageMeters.h"

#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/System/Visibility.h"

#include <cmath>
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace vetra {

// ---- look ----

QString UsageLook::meterInk(double percent, const QString& tileInk) {
    if (percent >= 90) return QStringLiteral("pink");
    if (percent >= 75) return QStringLiteral("ink-amber");
    return tileInk;
}

QString UsageLook::figureInk(double percent) { return meterInk(percent, QStringLiteral("ink")); }

QString UsageLook::percentText(double percent) {
    if (!std::isfinite(percent)) return QStringLiteral("0");
    return QString::number(qint64(std::round(percent))); // std::round: halves away from zero
}

QColor UsageLook::color(const QString& token) { return TokenStyle::resolved(token, Theme::appearance()); }

QFont UsageLook::text(double size, double weight) { return Theme::font(Theme::Face::text, size, weight); }

const MotionCurve& UsageLook::meterMotion() {
    if (!spec(Theme::skin()).motion.animatesPanel) return Motion::cut();
    if (ThemeController::shared().reduceMotion()) return Motion::fade();
    return Motion::spring();
}

LocalCal UsageLook::calendar() { return LocalCal::current(); }
bool UsageLook::uses24h() { return HourCycle::use24(); }

void UsageLook::drop(QWidget* view) {
    if (!view) return;
    view->hide();
    view->deleteLater();
}

void UsageLook::clear(QLayout* column) {
    while (QLayoutItem* item = column->takeAt(0)) {
        drop(item->widget());
        delete item;
    }
}

namespace {

QString elided(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

// Every painted meter view repaints when the look changes.
void followLook(QWidget* view) {
    QObject::connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, view, [view] { view->update(); });
    QObject::connect(&ThemeController::shared(), &ThemeController::currentChanged, view, [view] { view->update(); });
}

} // namespace

// ---- minute clock ----

MinuteTick::MinuteTick(QObject* parent, TileContext& ctx, std::function<void(double)> content,
                       std::function<double()> clock, Visibility* visibility)
    : QObject(parent), ctx_(ctx), content_(std::move(content)),
      clock_(clock ? std::move(clock) : std::function<double()>([] { return Clock::now(); })),
      visibility_(visibility ? *visibility : Visibility::shared()), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &MinuteTick::fire);
    connect(&ctx_, &TileContext::panelOpenChanged, this, &MinuteTick::reconsider);
    seenChanges_ = visibility_.addListener([this] { reconsider(); });
    now_ = clock_();
    decide();
}

void MinuteTick::reconsider() {
    const bool was = ticking();
    decide();
    if (!was && ticking()) refresh();
}

bool MinuteTick::ticking() const { return timer_->isActive(); }

void MinuteTick::refresh() {
    now_ = clock_();
    if (content_) content_(now_);
}

void MinuteTick::decide() {
    const bool on = ctx_.panelOpen() && visibility_.state().seen();
    if (!on) {
        timer_->stop();
        return;
    }
    const double now = clock_();
    timer_->start(int(std::clamp(WallClock::nextMinute(now) - now, 1.0, 60'000.0)));
}

void MinuteTick::fire() {
    refresh();
    decide();
}

// ---- bar ----

UsageMeterBar::UsageMeterBar(double percent, const QString& ink, double height, QWidget* parent)
    : QWidget(parent), percent_(percent), ink_(ink), meter_(new KitMeter(percent / 100, TokenStyle{ink}, height, this)),
      move_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(meter_->sizeHint().height());
    connect(move_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { meter_->setFraction(v.toDouble()); });
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this,
            [this] { setFixedHeight(meter_->sizeHint().height()); });
}

void UsageMeterBar::set(double percent, const QString& ink) {
    if (ink != ink_) {
        ink_ = ink;
        const double f = meter_->fraction();
        const double h = meter_->sizeHint().height();
        delete meter_; // the kit meter takes its ink once
        meter_ = new KitMeter(f, TokenStyle{ink}, h, this);
        meter_->setGeometry(0, 0, width(), height());
        meter_->show();
    }
    if (percent == percent_) return;
    percent_ = percent;
    const MotionCurve& curve = UsageLook::meterMotion();
    move_->stop();
    // A bar nobody can see (another screen, a tile scrolled out of the rail, a closed panel),
    // or a step smaller than a pixel of it, takes its place at once: a report comes with
    // every reply an agent writes, and each move would tick the animation clock for most of a
    // second.
    const double step = std::abs(percent / 100 - meter_->fraction()) * width() * devicePixelRatioF();
    if (curve.lengthMs() <= 0 || !isVisible() || visibleRegion().isEmpty() || step < 1) {
        meter_->setFraction(percent / 100);
        return;
    }
    move_->setStartValue(meter_->fraction());
    move_->setEndValue(percent / 100);
    move_->setDuration(curve.lengthMs());
    move_->setEasingCurve(curve.easing());
    move_->start();
}

QSize UsageMeterBar::sizeHint() const { return meter_->sizeHint(); }

void UsageMeterBar::resizeEvent(QResizeEvent*) { meter_->setGeometry(0, 0, width(), height()); }

// ---- large row ----

namespace {
QFont titleFont() { return UsageLook::text(13, 600); }
QFont noteFont() { return UsageLook::text(12, 500); }
QFont figureFont() {
    QFont f = Theme::font(Theme::Face::display, 24, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.72 * spec(Theme::skin()).fonts.tracking);
    return f;
}
QFont unitFont() { return UsageLook::text(12, 600); }
constexpr double rowGap = 7;
} // namespace

UsageLimitRow::UsageLimitRow(const QString& title, double percent, const QString& note, bool alarm, QWidget* parent)
    : QWidget(parent), title_(title), percent_(percent), note_(note), alarm_(alarm),
      bar_(new UsageMeterBar(percent, UsageLook::meterInk(percent, QStringLiteral("ink")), 8, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title_ + QLatin1Char(' ') + UsageLook::percentText(percent_) + QStringLiteral(" percent used, ") +
                      note_);
    followLook(this);
}

void UsageLimitRow::set(double percent, const QString& note, bool alarm) {
    percent_ = percent;
    note_ = note;
    alarm_ = alarm;
    bar_->set(percent, UsageLook::meterInk(percent, TileEnvironment::ink(this).token));
    setAccessibleName(title_ + QLatin1Char(' ') + UsageLook::percentText(percent_) + QStringLiteral(" percent used, ") +
                      note_);
    updateGeometry();
    update();
}

QSize UsageLimitRow::sizeHint() const {
    const double line = QFontMetricsF(figureFont()).height();
    const double note = QFontMetricsF(noteFont()).height();
    return {240, int(std::ceil(line + rowGap + bar_->height() + rowGap + note))};
}

bool UsageLimitRow::event(QEvent* e) {
    // The tile's ink is known once the row sits inside its tile.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        bar_->set(percent_, UsageLook::meterInk(percent_, TileEnvironment::ink(this).token));
    return QWidget::event(e);
}

void UsageLimitRow::place() {
    const double line = QFontMetricsF(figureFont()).height();
    bar_->setGeometry(0, int(std::round(line + rowGap)), width(), bar_->height());
}

void UsageLimitRow::resizeEvent(QResizeEvent*) { place(); }

void UsageLimitRow::paintEvent(QPaintEvent*) {
    place();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont figure = figureFont();
    const QFont unit = unitFont();
    const QFont title = titleFont();
    const QFontMetricsF fm(figure), um(unit), tm(title);
    const double baseline = fm.ascent();
    const QString number = UsageLook::percentText(percent_);
    const double unitW = um.horizontalAdvance(QStringLiteral("%"));
    const double numberW = fm.horizontalAdvance(number);
    const double unitX = width() - unitW;
    const double numberX = unitX - 4 - numberW;
    p.setFont(unit);
    p.setPen(UsageLook::color(QStringLiteral("muted-deep")));
    p.drawText(QPointF(unitX, baseline), QStringLiteral("%"));
    p.setFont(figure);
    p.setPen(UsageLook::color(UsageLook::figureInk(percent_)));
    p.drawText(QPointF(numberX, baseline), number);
    p.setFont(title);
    p.setPen(UsageLook::color(QStringLiteral("ink")));
    p.drawText(QPointF(0, baseline), elided(title, title_, numberX - 8));
    const QFont note = noteFont();
    p.setFont(note);
    p.setPen(UsageLook::color(alarm_ ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep")));
    const double noteTop = bar_->geometry().bottom() + 1 + rowGap;
    p.drawText(QPointF(0, noteTop + QFontMetricsF(note).ascent()), elided(note, note_, width()));
}

// ---- compact bar ----

UsageBar::UsageBar(const QString& title, double percent, const QString& note, double height, QWidget* parent)
    : QWidget(parent), title_(title), percent_(percent), note_(note), height_(height),
      bar_(new UsageMeterBar(percent, UsageLook::meterInk(percent, QStringLiteral("ink")), height, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title_ + QLatin1Char(' ') + note_ + QLatin1Char(' ') + UsageLook::percentText(percent_) +
                      QLatin1Char('%'));
    followLook(this);
}

void UsageBar::set(double percent, const QString& note) {
    percent_ = percent;
    note_ = note;
    bar_->set(percent, UsageLook::meterInk(percent, TileEnvironment::ink(this).token));
    setAccessibleName(title_ + QLatin1Char(' ') + note_ + QLatin1Char(' ') + UsageLook::percentText(percent_) +
                      QLatin1Char('%'));
    update();
}

bool UsageBar::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        bar_->set(percent_, UsageLook::meterInk(percent_, TileEnvironment::ink(this).token));
    return QWidget::event(e);
}

QSize UsageBar::sizeHint() const {
    const double line = QFontMetricsF(titleFont()).height();
    return {200, int(std::ceil(line + 6 + bar_->height()))};
}

void UsageBar::resizeEvent(QResizeEvent*) {
    const double line = QFontMetricsF(titleFont()).height();
    bar_->setGeometry(0, int(std::round(line + 6)), width(), bar_->height());
}

void UsageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont title = titleFont();
    const QFont note = noteFont();
    const QFontMetricsF tm(title), nm(note);
    const double baseline = tm.ascent();
    const QString figure = UsageLook::percentText(percent_) + QLatin1Char('%');
    const double figureW = tm.horizontalAdvance(figure);
    const double titleW = std::min(tm.horizontalAdvance(title_), std::max(0.0, width() - figureW - 4));
    p.setFont(title);
    p.setPen(UsageLook::color(QStringLiteral("ink")));
    p.drawText(QPointF(0, baseline), elided(title, title_, titleW + 1));
    p.setPen(UsageLook::color(UsageLook::figureInk(percent_)));
    p.drawText(QPointF(width() - figureW, baseline), figure);
    const double noteX = titleW + 6;
    p.setFont(note);
    p.setPen(UsageLook::color(QStringLiteral("muted-deep")));
    p.drawText(QPointF(noteX, baseline), elided(note, note_, width() - figureW - 4 - noteX));
}

// ---- heads ----

UsageAgentHead::UsageAgentHead(BrandMark::Kind brand, const QString& name, const std::optional<QString>& plan,
                               bool small, QWidget* parent)
    : QWidget(parent), brand_(brand), name_(name), plan_(plan), small_(small) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(plan_ && !small_ ? name_ + QLatin1Char(' ') + *plan_ : name_);
    followLook(this);
}

void UsageAgentHead::setPlan(const std::optional<QString>& plan) {
    plan_ = plan;
    setAccessibleName(plan_ && !small_ ? name_ + QLatin1Char(' ') + *plan_ : name_);
    update();
}

QSize UsageAgentHead::sizeHint() const {
    const double mark = small_ ? 14 : 16;
    const double text = QFontMetricsF(small_ ? UsageLook::text(12, 600) : titleFont()).height();
    return {200, int(std::ceil(std::max(mark, text)))};
}

void UsageAgentHead::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const ThemeName scheme = Theme::appearance();
    const TokenStyle ink = TileEnvironment::ink(this);
    const double mid = height() / 2.0;
    if (small_) {
        const QFont f = UsageLook::text(12, 600);
        const QFontMetricsF fm(f);
        const double nameW = std::min(fm.horizontalAdvance(name_), std::max(0.0, width() - 20.0));
        const double x = (width() - (14 + 6 + nameW)) / 2;
        BrandMarks::paint(p, QRectF(x, mid - 7, 14, 14), brand_, ink, scheme);
        p.setFont(f);
        p.setPen(UsageLook::color(QStringLiteral("muted-deep")));
        p.drawText(QPointF(x + 20, mid - fm.height() / 2 + fm.ascent()), elided(f, name_, nameW + 1));
        return;
    }
    BrandMarks::paint(p, QRectF(0, mid - 8, 16, 16), brand_, ink, scheme);
    double planW = 0;
    if (plan_) {
        const QFont f = UsageLook::text(12, 500);
        const QFontMetricsF fm(f);
        planW = std::min(fm.horizontalAdvance(*plan_), width() / 2.0);
        p.setFont(f);
        p.setPen(UsageLook::color(QStringLiteral("muted-deep")));
        p.drawText(QPointF(width() - planW, mid - fm.height() / 2 + fm.ascent()), elided(f, *plan_, planW + 1));
    }
    const QFont f = titleFont();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(UsageLook::color(QStringLiteral("ink")));
    p.drawText(QPointF(24, mid - fm.height() / 2 + fm.ascent()), elided(f, name_, width() - 24 - planW - 4));
}

// ---- pair ----

UsagePair::UsagePair(BrandMark::Kind brand, const QString& name, const std::optional<QString>& plan, QList<Row> rows,
                     bool small, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), head_(new UsageAgentHead(brand, name, plan, small, this)),
      small_(small) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(small ? 8 : 12);
    column_->addWidget(head_);
    set(plan, rows);
}

void UsagePair::set(const std::optional<QString>& plan, const QList<Row>& rows) {
    head_->setPlan(plan);
    bool same = bars_.size() == rows.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = bars_[i]->title() == rows[i].title;
    if (same) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            bars_[i]->set(rows[i].percent, rows[i].note);
        return;
    }
    for (UsageBar* bar : std::as_const(bars_)) {
        column_->removeWidget(bar);
        UsageLook::drop(bar);
    }
    bars_.clear();
    for (const Row& row : rows) {
        auto* bar = new UsageBar(row.title, row.percent, row.note, small_ ? 5 : 6, this);
        column_->addWidget(bar);
        bars_.append(bar);
    }
}

// ---- large rows ----

UsageLimitRows::UsageLimitRows(const QList<Row>& rows, double spacing, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(int(spacing));
    set(rows);
}

void UsageLimitRows::set(const QList<Row>& rows) {
    bool same = rows_.size() == rows.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows_[i]->title() == rows[i].title;
    if (same) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows_[i]->set(rows[i].percent, rows[i].note, rows[i].alarm);
        return;
    }
    UsageLook::clear(column_);
    rows_.clear();
    for (const Row& row : rows) {
        auto* view = new UsageLimitRow(row.title, row.percent, row.note, row.alarm, this);
        column_->addWidget(view);
        rows_.append(view);
    }
}

UsageLimits::UsageLimits(const ClaudeUsage::Report& report, double now, QWidget* parent)
    : UsageLimitRows(rows(report, now, UsageLook::uses24h(), UsageLook::calendar()), 18, parent) {}

void UsageLimits::set(const ClaudeUsage::Report& report, double now) {
    UsageLimitRows::set(rows(report, now, UsageLook::uses24h(), UsageLook::calendar()));
}

std::optional<QString> UsageLimits::countdown(std::optional<double> resetsAt, double now) {
    if (!resetsAt || !(*resetsAt > now)) return std::nullopt;
    const qint64 m = qint64(std::ceil((*resetsAt - now) / 60'000));
    if (m < 60) return QString::number(m) + QStringLiteral(" min");
    return QString::number(m / 60) + QStringLiteral(" h ") + QString::number(m % 60) + QStringLiteral(" min");
}

QList<UsageLimitRows::Row> UsageLimits::rows(const ClaudeUsage::Report& report, double now, bool use24,
                                             const LocalCal& cal) {
    using Kind = ClaudeUsage::Source::Kind;
    QList<Row> out;
    const QString session = QStringLiteral("Current session");
    if (!report.fiveHour) {
        out.append({session, 0, QStringLiteral("Starts with your next prompt"), false});
    } else if (report.fiveHour->source.kind == Kind::limitHit) {
        out.append({session, report.fiveHour->percent, QStringLiteral("Limit reached"), true});
    } else {
        const auto left = countdown(report.fiveHour->resetsAt, now);
        out.append({session, report.fiveHour->percent, left ? QStringLiteral("Resets in ") + *left : QString(), false});
    }
    QString week = ClaudeUsage::resetWords(report.week.resetsAt, now, use24, cal).value_or(QStringLiteral("Last 7 days"));
    week.replace(QStringLiteral("resets"), QStringLiteral("Resets"));
    out.append({QStringLiteral("Weekly"), report.week.percent, week, report.week.source.kind == Kind::limitHit});
    return out;
}

// ---- models ----

UsageModels::UsageModels(const ClaudeUsage::Report& report, double now, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    set(report, now);
}

QList<UsagePair::Row> UsageModels::rows(const ClaudeUsage::Report& report, double now, bool use24,
                                        const LocalCal& cal) {
    QList<UsagePair::Row> out;
    for (const auto& m : report.models)
        out.append({m.name + QStringLiteral(" weekly"), m.percent,
                    ClaudeUsage::resetWords(m.resetsAt, now, use24, cal).value_or(QString())});
    return out;
}

void UsageModels::set(const ClaudeUsage::Report& report, double now) {
    const auto list = rows(report, now, UsageLook::uses24h(), UsageLook::calendar());
    bool same = bars_.size() == list.size();
    for (qsizetype i = 0; same && i < list.size(); ++i)
        same = bars_[i]->title() == list[i].title;
    if (same) {
        for (qsizetype i = 0; i < list.size(); ++i)
            bars_[i]->set(list[i].percent, list[i].note);
        return;
    }
    UsageLook::clear(column_);
    bars_.clear();
    for (const auto& row : list) {
        auto* bar = new UsageBar(row.title, row.percent, row.note, 6, this);
        column_->addWidget(bar);
        bars_.append(bar);
    }
}

// ---- text ----

UsageTextLines::UsageTextLines(const QStringList& lines, QWidget* parent) : QWidget(parent), lines_(lines) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLook(this);
}

void UsageTextLines::setLines(const QStringList& lines) {
    if (lines == lines_) return;
    lines_ = lines;
    setAccessibleName(lines_.join(QLatin1Char('\n')));
    updateGeometry();
    update();
}

QSize UsageTextLines::sizeHint() const {
    const double line = QFontMetricsF(noteFont()).height();
    const qsizetype n = lines_.size();
    return {200, n ? int(std::ceil(n * line + (n - 1) * 2)) : 0};
}

void UsageTextLines::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = noteFont();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(UsageLook::color(QStringLiteral("muted-deep")));
    double y = 0;
    for (const QString& line : lines_) {
        p.drawText(QPointF(0, y + fm.ascent()), elided(f, line, width()));
        y += fm.height() + 2;
    }
}

UsageSpend::UsageSpend(const ClaudeUsage::Report& report, QWidget* parent) : UsageTextLines(lines(report), parent) {
    setToolTip(QStringLiteral("At API list prices, cache reads included"));
}

QStringList UsageSpend::lines(const ClaudeUsage::Report& report) {
    QStringList out;
    const QString dot = QStringLiteral(" \u00B7 ");
    if (report.fiveHour)
        out.append(QStringLiteral("This window ") + ClaudeUsage::dollars(report.fiveHour->cost) + dot +
                   Ago::tokens(report.fiveHour->tokens) + QStringLiteral(" tokens"));
    if (!report.today.isEmpty()) {
        QStringList parts{QStringLiteral("Today ") + ClaudeUsage::dollars(report.todayCost())};
        for (qsizetype i = 0; i < std::min<qsizetype>(2, report.today.size()); ++i)
            parts.append(report.today[i].model + QLatin1Char(' ') + ClaudeUsage::dollars(report.today[i].cost));
        out.append(parts.join(dot));
    }
    return out;
}

// ---- symbol lines ----

UsageSymbolLine::UsageSymbolLine(const QString& symbol, const QString& symbolInk, const QString& text,
                                 QWidget* parent)
    : QWidget(parent), symbol_(symbol), ink_(symbolInk), text_(text) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
    followLook(this);
}

void UsageSymbolLine::set(const QString& symbol, const QString& symbolInk, const QString& text) {
    if (symbol == symbol_ && symbolInk == ink_ && text == text_) return;
    const bool grew = text != text_;
    symbol_ = symbol;
    ink_ = symbolInk;
    text_ = text;
    setAccessibleName(text_);
    if (grew) updateGeometry();
    update();
}

namespace {
constexpr double symbolWidth = 15;
constexpr double symbolGap = 6;

// Lays the sentence out in `width`, wrapping at word boundaries; the height it takes.
double layoutText(QTextLayout& layout, double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}
} // namespace

int UsageSymbolLine::heightForWidth(int width) const {
    QTextLayout layout(text_, noteFont());
    const double h = layoutText(layout, width - symbolWidth - symbolGap);
    return int(std::ceil(std::max(15.0, h)));
}

QSize UsageSymbolLine::sizeHint() const { return {240, heightForWidth(240)}; }

void UsageSymbolLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    SymbolIcons::paint(p, QRectF(0, 0, symbolWidth, 15).adjusted(2, 2, -2, -2), symbol_, UsageLook::color(ink_));
    QTextLayout layout(text_, noteFont());
    layoutText(layout, width() - symbolWidth - symbolGap);
    p.setPen(UsageLook::color(QStringLiteral("muted-deep")));
    // The first line's middle meets the symbol's.
    const double top = layout.lineCount() ? std::max(0.0, (15 - layout.lineAt(0).height()) / 2) : 0;
    layout.draw(&p, QPointF(symbolWidth + symbolGap, top));
}

UsageSourceLine::Choice UsageSourceLine::choose(const ClaudeUsage::Report& report) {
    using Kind = ClaudeUsage::Source::Kind;
    if (report.week.source.kind == Kind::official) return {report.week.source, true};
    const ClaudeUsage::Source source = report.fiveHour ? report.fiveHour->source : report.week.source;
    return {source, source.kind == Kind::official || source.kind == Kind::limitHit};
}

UsageSourceLine::UsageSourceLine(const ClaudeUsage::Report& report, double now, QWidget* parent)
    : UsageSymbolLine(QString(), QString(), QString(), parent) {
    set(report, now);
}

void UsageSourceLine::set(const ClaudeUsage::Report& report, double now) {
    const Choice c = choose(report);
    UsageSymbolLine::set(c.confirmed ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("chart.bar.fill"),
                         c.confirmed ? QStringLiteral("ink-green") : QStringLiteral("muted-deep"),
                         ClaudeUsage::sourceWords(c.source, report.plan, now));
}

// ---- hairline ----

UsageHairline::UsageHairline(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followLook(this);
}

void UsageHairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), UsageLook::color(QStringLiteral("hairline")));
}

} // namespace vetra
