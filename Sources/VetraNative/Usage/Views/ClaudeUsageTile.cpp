#include "VetraNative/Usage/Views/ClaudeUsageTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Usage/Views/CodexUsageViews.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"

#include <QScrollArea>

#include "VetraNative/Panel/Tiles/TileScroll.h"
#include <QVBoxLayout>

namespace vetra {

// ---- body ----

bool UsageBody::usable(const std::optional<ClaudeUsage::Report>& report) {
    return report && (report->week.tokens > 0 || report->fiveHour);
}

UsageBody::Case UsageBody::decide(const std::optional<ClaudeUsage::Report>& report, bool codexPresent) {
    if (usable(report)) return codexPresent ? Case::both : Case::claudeOnly;
    if (codexPresent) return Case::codexOnly;
    return report ? Case::noSessions : Case::reading;
}

std::optional<QString> UsageBody::planLabel(const ClaudeUsage::Report& report, const QString& planChoice) {
    if (report.planDetected || ClaudeUsage::parsePlan(planChoice)) return ClaudeUsage::label(report.plan);
    return std::nullopt;
}

QList<UsagePair::Row> UsageBody::claudeRows(const ClaudeUsage::Report& report, double now) {
    QList<UsagePair::Row> out;
    for (const auto& r : UsageLimits::rows(report, now, UsageLook::uses24h(), UsageLook::calendar()))
        out.append({r.title, r.percent, r.note});
    return out;
}

bool UsageBody::codexPresent(const CodexUsageService& codex) { return codex.installed() || codex.snapshot(); }

UsageBody::UsageBody(UsageService& service, CodexUsageService& codex, std::function<TileGlyph()> glyph,
                     QWidget* parent)
    : QWidget(parent), service_(service), codexService_(codex), glyph_(std::move(glyph)),
      frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    tick_ = new MinuteTick(this, service.context(), [this](double now) { refresh(now); }, service.clock);
    connect(&service, &UsageService::reportChanged, this, [this] { tick_->refresh(); });
    connect(&service, &UsageService::planChoiceChanged, this, [this] { tick_->refresh(); });
    connect(&codex, &CodexUsageService::changed, this, [this] { tick_->refresh(); });
    refresh(tick_->now());
}

void UsageBody::swapIn(QWidget* content) {
    if (content_) {
        frame_->removeWidget(content_);
        UsageLook::drop(content_);
    }
    content_ = content;
    frame_->addWidget(content);
    kitSwapIn(content);
}

void UsageBody::rebuild(Case c, const std::optional<ClaudeUsage::Report>& report, double now) {
    empty_ = nullptr;
    pair_ = nullptr;
    codex_ = nullptr;
    limits_ = nullptr;
    models_ = nullptr;
    spend_ = nullptr;
    source_ = nullptr;
    if (c == Case::reading || c == Case::noSessions) {
        const QString text = c == Case::reading ? QStringLiteral("Reading your Claude Code sessions…")
                                                : QStringLiteral("No Claude Code sessions on this computer this week.");
        const TileGlyph glyph = glyph_ ? glyph_() : TileEnvironment::glyph(this);
        empty_ = new EmptyState(text, QStringLiteral("idle"), false, std::nullopt, glyph, this);
        swapIn(empty_);
        return;
    }
    // The kit's list: no scroll bar of the desktop's style (grey, and white in dark mode), edges
    // that fade while it scrolls, every row as wide as the tile.
    auto* scroll = new TileScroll(16, this);
    QWidget* column = scroll;
    const auto add = [scroll](QWidget* row) { scroll->addRow(row); };
    if (c == Case::codexOnly) {
        codex_ = new CodexUsageSection(codexService_, now, false, column);
        add(codex_);
    } else {
        const ClaudeUsage::Report& r = *report;
        if (c == Case::both) {
            pair_ = new UsagePair(BrandMark::Kind::claude, QStringLiteral("Claude"),
                                  planLabel(r, service_.planChoice()), claudeRows(r, now), false, column);
            add(pair_);
            codex_ = new CodexUsageSection(codexService_, now, true, column);
            add(codex_);
            add(new UsageHairline(column));
        } else {
            limits_ = new UsageLimits(r, now, column);
            add(limits_);
        }
        if (!r.models.isEmpty()) {
            models_ = new UsageModels(r, now, column);
            add(models_);
        }
        spend_ = new UsageSpend(r, column);
        add(spend_);
        source_ = new UsageSourceLine(r, now, column);
        add(source_);
    }
    swapIn(scroll);
}

void UsageBody::refresh(double now) {
    std::optional<ClaudeUsage::Report> report = service_.report();
    const Case c = decide(report, codexPresent(codexService_));
    if (!usable(report)) report.reset();
    const bool withModels = report && !report->models.isEmpty();
    const bool sameEmpty = built_ && *built_ == c && (c == Case::reading || c == Case::noSessions);
    if (sameEmpty) return;
    if (!built_ || *built_ != c || withModels != builtModels_) {
        rebuild(c, report, now);
        built_ = c;
        builtModels_ = withModels;
        case_ = c;
        return;
    }
    if (codex_) codex_->refresh(now);
    if (!report) return;
    if (pair_) pair_->set(planLabel(*report, service_.planChoice()), claudeRows(*report, now));
    if (limits_) limits_->set(*report, now);
    if (models_) models_->set(*report, now);
    if (spend_) spend_->set(*report);
    if (source_) source_->set(*report, now);
}

// ---- tile ----

ClaudeUsageTile::ClaudeUsageTile(UsageService& service, CodexUsageService& codex)
    : spec_(*TileCatalog::builtInSpec(QStringLiteral("claude-usage"))), service_(service), codex_(codex) {}

QString ClaudeUsageTile::metaLine(bool codexPresent, const std::optional<ClaudeUsage::Report>& report,
                                  const QString& planChoice) {
    if (codexPresent || !report) return {};
    return UsageBody::planLabel(*report, planChoice).value_or(QString());
}

QString ClaudeUsageTile::meta() const {
    return metaLine(UsageBody::codexPresent(codex_), service_.report(), service_.planChoice());
}

QWidget* ClaudeUsageTile::body(TileContext&) {
    return new UsageBody(service_, codex_, [this] { return glyph(); });
}

QWidget* ClaudeUsageTile::actions(TileContext& ctx) {
    return new IconButton(QStringLiteral("slider.horizontal.3"), QStringLiteral("Plan and exact limits"), false, 30,
                          std::nullopt, [shell = ctx.shell] { ShellActions::openSetup(shell, QStringLiteral("claude_code")); });
}

TileGlyph ClaudeUsageTile::glyph() const {
    if (UsageBody::codexPresent(codex_)) return TileGlyph::ofSymbol(QStringLiteral("gauge.with.dots.needle.67percent"));
    return TileGlyph::ofBrand(BrandMark::Kind::claude);
}

void ClaudeUsageTile::panelOpened(TileContext&) {
    service_.panelOpened();
    codex_.panelOpened();
}

std::shared_ptr<Tile> ClaudeUsageTile::make(UsageService& service, CodexUsageService& codex) {
    return std::make_shared<ClaudeUsageTile>(service, codex);
}

} // namespace vetra
