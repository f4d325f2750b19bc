#include "VetraNative/Usage/Views/UsageAgentsCard.h"

#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Usage/Views/ClaudeUsageTile.h"
#include "VetraNative/Usage/Views/CodexUsageViews.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vetra {

namespace {
const QString usageTile = QStringLiteral("claude-usage");

// A line of a brand mark at 18 and a title.
class CardHead : public QWidget {
public:
    CardHead(std::optional<BrandMark::Kind> brand, const QString& title, QWidget* parent)
        : QWidget(parent), brand_(brand), title_(title) {
        setFixedHeight(brand ? 18 : int(std::ceil(QFontMetricsF(UsageLook::text(13, 600)).height())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        double x = 0;
        if (brand_) {
            BrandMarks::paint(p, QRectF(0, 0, 18, 18), *brand_, TileEnvironment::ink(this), Theme::appearance());
            x = 26;
        }
        const QFont f = UsageLook::text(13, 600);
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(UsageLook::color(QStringLiteral("ink")));
        p.drawText(QPointF(x, height() / 2.0 - fm.height() / 2 + fm.ascent()),
                   fm.elidedText(title_, Qt::ElideRight, width() - x));
    }

private:
    std::optional<BrandMark::Kind> brand_;
    QString title_;
};
} // namespace

std::optional<ClaudeUsage::Report> UsageAgentsCard::claude() const {
    const auto& report = service_.report();
    return UsageBody::usable(report) ? report : std::nullopt;
}

UsageAgentsCard::Shows UsageAgentsCard::shows(bool claude, bool snapshot) {
    if (claude && snapshot) return Shows::both;
    if (claude) return Shows::claude;
    if (snapshot) return Shows::codex;
    return Shows::nothing;
}

QList<UsagePair::Row> UsageAgentsCard::claudeRows(const ClaudeUsage::Report& report, double now, bool use24,
                                                  const LocalCal& cal) {
    QList<UsagePair::Row> out;
    if (report.fiveHour)
        out.append({QStringLiteral("5 hours"), report.fiveHour->percent,
                    report.fiveHour->resetsAt ? ClaudeUsage::untilWords(*report.fiveHour->resetsAt, now) : QString()});
    out.append({QStringLiteral("Week"), report.week.percent,
                report.week.resetsAt ? WallClock::when(*report.week.resetsAt, now, use24, cal) : QString()});
    return out;
}

QList<UsagePair::Row> UsageAgentsCard::codexRows(const CodexUsage::Snapshot& snapshot, double now, bool use24,
                                                 const LocalCal& cal) {
    QList<UsagePair::Row> out;
    const auto add = [&](const std::optional<CodexUsage::Window>& w, const QString& title, bool until) {
        if (!w) return;
        const bool reset = w->resetsAt && !(*w->resetsAt > now);
        const double percent = reset ? 0 : std::max(0.0, std::min(w->percent, 100.0));
        QString note;
        if (reset)
            note = QStringLiteral("reset");
        else if (w->resetsAt)
            note = until ? ClaudeUsage::untilWords(*w->resetsAt, now) : WallClock::when(*w->resetsAt, now, use24, cal);
        out.append({title, percent, note});
    };
    add(snapshot.fiveHour, QStringLiteral("5 hours"), true);
    add(snapshot.week, QStringLiteral("Week"), false);
    return out;
}

void UsageAgentsCard::goToUsageTile(TileContext& ctx, RailHooks& rail) {
    // Only a visible usage tile is gone to.
    Tile* tile = nullptr;
    for (Tile* t : ctx.visibleTiles())
        if (t->spec().id == usageTile) {
            tile = t;
            break;
        }
    if (!tile) return;
    if (rail.requestWorkspace) rail.requestWorkspace();
    if (ctx.activeTab() != usageTile) {
        ctx.setActiveTab(usageTile);
        tile->selected(ctx);
    }
    if (rail.revealChip) rail.revealChip(usageTile);
    if (rail.revealTile) rail.revealTile(usageTile);
}

UsageAgentsCard::UsageAgentsCard(UsageService& service, CodexUsageService& codex, RailHooks& rail, double height,
                                 QWidget* parent)
    : QAbstractButton(parent), service_(service), codex_(codex), height_(height), liftMove_(new QVariantAnimation(this)),
      press_(new PressStyle(this)), column_(new QVBoxLayout(this)) {
    setAccessibleName(QStringLiteral("Usage"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    TileEnvironment::setInk(this, TokenStyle{QStringLiteral("ink-blue")});
    column_->setSpacing(12);
    place();
    connect(liftMove_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        lift_ = v.toDouble();
        place();
        update();
    });
    TileContext& ctx = service.context();
    connect(this, &QAbstractButton::clicked, this, [c = &ctx, r = &rail] { goToUsageTile(*c, *r); });
    connect(&ctx, &TileContext::panelOpenChanged, this, [this](bool open) {
        if (!open) setHover(false);
    });
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, [this] { update(); });
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] { update(); });
    tick_ = new MinuteTick(this, service.context(), [this](double now) { refresh(now); }, service.clock);
    connect(&service, &UsageService::reportChanged, this, [this] { tick_->refresh(); });
    connect(&codex, &CodexUsageService::changed, this, [this] { tick_->refresh(); });
    refresh(tick_->now());
}

QSize UsageAgentsCard::sizeHint() const {
    return {int(cardWidth + 2 * margin), int(std::ceil(height_ + 2 * margin))};
}

void UsageAgentsCard::setCardHeight(double height) {
    if (height == height_) return;
    height_ = height;
    setFixedSize(sizeHint());
    place();
    update();
}

QRectF UsageAgentsCard::cardRect() const { return QRectF(margin, margin - lift_, cardWidth, height_); }

void UsageAgentsCard::place() {
    const int top = int(std::round(margin + 16 - lift_));
    column_->setContentsMargins(int(margin + 16), top, int(margin + 16), int(std::round(margin + 16 + lift_)));
}

bool UsageAgentsCard::hitButton(const QPoint& pos) const {
    const double r = spec(Theme::skin()).radii.tile;
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), r, r);
    return shape.contains(pos);
}

void UsageAgentsCard::setHover(bool on) {
    on = on && service_.context().panelOpen();
    if (on == hover_) return;
    hover_ = on;
    const MotionCurve& curve = UsageLook::meterMotion();
    liftMove_->stop();
    const double target = on ? 2 : 0;
    if (curve.lengthMs() <= 0) {
        lift_ = target;
        place();
        update();
        return;
    }
    liftMove_->setStartValue(lift_);
    liftMove_->setEndValue(target);
    liftMove_->setDuration(curve.lengthMs());
    liftMove_->setEasingCurve(curve.easing());
    liftMove_->start();
}

void UsageAgentsCard::enterEvent(QEnterEvent*) { setHover(true); }
void UsageAgentsCard::leaveEvent(QEvent*) { setHover(false); }

void UsageAgentsCard::rebuild(Shows shows, double now) {
    UsageLook::clear(column_);
    claudeLimits_ = nullptr;
    claudeSource_ = nullptr;
    codexLimits_ = nullptr;
    codexSource_ = nullptr;
    claudePair_ = nullptr;
    codexPair_ = nullptr;
    const bool use24 = UsageLook::uses24h();
    const LocalCal cal = UsageLook::calendar();
    const auto report = claude();
    const auto& snapshot = codex_.snapshot();
    switch (shows) {
    case Shows::nothing:
        break;
    case Shows::claude:
        column_->addWidget(new CardHead(BrandMark::Kind::claude, QStringLiteral("Claude usage"), this));
        column_->addSpacing(4);
        claudeLimits_ = new UsageLimits(*report, now, this);
        column_->addWidget(claudeLimits_);
        claudeSource_ = new UsageSourceLine(*report, now, this);
        column_->addWidget(claudeSource_);
        break;
    case Shows::codex:
        column_->addWidget(new CardHead(BrandMark::Kind::codex, QStringLiteral("Codex usage"), this));
        column_->addSpacing(4);
        codexLimits_ = new CodexLimits(*snapshot, now, 18, this);
        column_->addWidget(codexLimits_);
        codexSource_ = new CodexSourceLine(*snapshot, codex_, now, this);
        column_->addWidget(codexSource_);
        break;
    case Shows::both:
        column_->addWidget(new CardHead(std::nullopt, QStringLiteral("Usage"), this));
        claudePair_ = new UsagePair(BrandMark::Kind::claude, QStringLiteral("Claude"), std::nullopt,
                                    claudeRows(*report, now, use24, cal), true, this);
        column_->addWidget(claudePair_);
        codexPair_ = new UsagePair(BrandMark::Kind::codex, QStringLiteral("Codex"), std::nullopt,
                                   codexRows(*snapshot, now, use24, cal), true, this);
        column_->addWidget(codexPair_);
        break;
    }
    column_->addStretch(1);
}

void UsageAgentsCard::refresh(double now) {
    const auto report = claude();
    const auto& snapshot = codex_.snapshot();
    const Shows s = shows(report.has_value(), snapshot.has_value());
    shows_ = s;
    setVisible(s != Shows::nothing);
    if (!built_ || *built_ != s) {
        rebuild(s, now);
        built_ = s;
        return;
    }
    const bool use24 = UsageLook::uses24h();
    const LocalCal cal = UsageLook::calendar();
    if (claudeLimits_) claudeLimits_->set(*report, now);
    if (claudeSource_) claudeSource_->set(*report, now);
    if (codexLimits_) codexLimits_->set(*snapshot, now);
    if (codexSource_) static_cast<CodexSourceLine*>(codexSource_)->set(*snapshot, codex_, now);
    if (claudePair_) claudePair_->set(std::nullopt, claudeRows(*report, now, use24, cal));
    if (codexPair_) codexPair_->set(std::nullopt, codexRows(*snapshot, now, use24, cal));
}

void UsageAgentsCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = Theme::appearance();
    const double r = spec(Theme::skin()).radii.tile;
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), r, r);
    press_->apply(p, cardRect());
    paintThemeShadow(p, shape, hover_ ? QStringLiteral("sh-2") : QStringLiteral("sh-1"), scheme);
    p.fillPath(shape, UsageLook::color(QStringLiteral("tone-sky")));
}

} // namespace vetra
