#include "VetraNative/Usage/Views/CodexUsageViews.h"

#include "VetraCore/Support/Clock.h"
#include "VetraNative/Usage/CodexUsageService.h"

#include <QVBoxLayout>

namespace vetra {

// ---- limits ----

QList<UsagePair::Row> CodexLimits::rows(const CodexUsage::Snapshot& snapshot, double now, bool use24,
                                        const LocalCal& cal) {
    QList<UsagePair::Row> out;
    const auto add = [&](const std::optional<CodexUsage::Window>& window, const QString& title, bool countdown) {
        const auto m = CodexUsage::meter(window, now);
        if (m) out.append({title, m->percent, CodexUsage::note(*m, countdown, now, use24, cal)});
    };
    add(snapshot.fiveHour, QStringLiteral("Current session"), true);
    add(snapshot.week, QStringLiteral("Weekly"), false);
    return out;
}

QList<UsagePair::Row> CodexLimits::rows(const CodexUsage::Snapshot& snapshot, double now) {
    return rows(snapshot, now, UsageLook::uses24h(), UsageLook::calendar());
}

namespace {
QList<UsageLimitRows::Row> large(const QList<UsagePair::Row>& rows) {
    QList<UsageLimitRows::Row> out;
    for (const auto& r : rows)
        out.append({r.title, r.percent, r.note, r.percent >= 100});
    return out;
}
} // namespace

CodexLimits::CodexLimits(const CodexUsage::Snapshot& snapshot, double now, double spacing, QWidget* parent)
    : UsageLimitRows(large(rows(snapshot, now)), spacing, parent) {}

void CodexLimits::set(const CodexUsage::Snapshot& snapshot, double now) {
    UsageLimitRows::set(large(rows(snapshot, now)));
}

// ---- source line ----

bool CodexSourceLine::fresh(const CodexUsage::Snapshot& snapshot, double now) { return now - snapshot.at < 600'000; }

QString CodexSourceLine::words(const CodexUsage::Snapshot& snapshot, bool liveOn, double now) {
    QString text = CodexUsage::sourceWords(snapshot, now);
    if (!fresh(snapshot, now) && !liveOn) text += QStringLiteral(". Live limits in Setup show the Codex app’s use too");
    return text;
}

CodexSourceLine::CodexSourceLine(const CodexUsage::Snapshot& snapshot, const CodexUsageService& service, double now,
                                 QWidget* parent)
    : UsageSymbolLine(QString(), QString(), QString(), parent) {
    set(snapshot, service, now);
}

void CodexSourceLine::set(const CodexUsage::Snapshot& snapshot, const CodexUsageService& service, double now) {
    const bool live = fresh(snapshot, now) && snapshot.source == CodexUsage::Source::live;
    UsageSymbolLine::set(live ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("chart.bar.fill"),
                         live ? QStringLiteral("ink-green") : QStringLiteral("muted-deep"),
                         words(snapshot, service.liveOn(), now));
}

// ---- no data ----

QString CodexNoData::sentence(bool liveOn, bool fetching, const std::optional<QString>& liveProblem) {
    if (liveOn && fetching) return QStringLiteral("Asking Codex…");
    if (liveOn && liveProblem) return *liveProblem;
    if (liveOn) return QStringLiteral("Codex has not said yet. It is asked again after you use it.");
    return QStringLiteral("No limits from Codex yet. Codex CLI saves them with each reply; for the Codex app, turn on "
                          "Live limits in Setup.");
}

CodexNoData::CodexNoData(const CodexUsageService& service, QWidget* parent)
    : UsageSymbolLine(QStringLiteral("hourglass"), QStringLiteral("muted-deep"), QString(), parent) {
    set(service);
}

void CodexNoData::set(const CodexUsageService& service) {
    UsageSymbolLine::set(QStringLiteral("hourglass"), QStringLiteral("muted-deep"),
                         sentence(service.liveOn(), service.fetching(), service.liveProblem()));
}

// ---- section ----

CodexUsageSection::CodexUsageSection(const CodexUsageService& service, double now, bool compact, QWidget* parent)
    : QWidget(parent), service_(service), compact_(compact), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(compact ? 12 : 16);
    rebuild(now);
}

void CodexUsageSection::rebuild(double now) {
    UsageLook::clear(column_);
    pair_ = nullptr;
    head_ = nullptr;
    limits_ = nullptr;
    line_ = nullptr;
    const auto& snapshot = service_.snapshot();
    hadSnapshot_ = snapshot.has_value();
    const auto plan = snapshot ? CodexUsage::planName(snapshot->plan) : std::nullopt;
    if (compact_ && snapshot) {
        pair_ = new UsagePair(BrandMark::Kind::codex, QStringLiteral("Codex"), plan, CodexLimits::rows(*snapshot, now),
                              false, this);
        column_->addWidget(pair_);
    } else {
        // The head and its limits sit 16 apart as one part.
        auto* first = new QWidget(this);
        auto* inner = new QVBoxLayout(first);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(16);
        head_ = new UsageAgentHead(BrandMark::Kind::codex, QStringLiteral("Codex"), plan, false, first);
        inner->addWidget(head_);
        if (snapshot) {
            limits_ = new CodexLimits(*snapshot, now, 18, first);
            inner->addWidget(limits_);
        }
        column_->addWidget(first);
    }
    if (snapshot)
        line_ = new CodexSourceLine(*snapshot, service_, now, this);
    else
        line_ = new CodexNoData(service_, this);
    column_->addWidget(line_);
}

void CodexUsageSection::refresh(double now) {
    const auto& snapshot = service_.snapshot();
    if (snapshot.has_value() != hadSnapshot_) {
        rebuild(now);
        return;
    }
    if (!snapshot) {
        static_cast<CodexNoData*>(line_)->set(service_);
        return;
    }
    const auto plan = CodexUsage::planName(snapshot->plan);
    if (pair_) pair_->set(plan, CodexLimits::rows(*snapshot, now));
    if (head_) head_->setPlan(plan);
    if (limits_) limits_->set(*snapshot, now);
    static_cast<CodexSourceLine*>(line_)->set(*snapshot, service_, now);
}

} // namespace vetra
