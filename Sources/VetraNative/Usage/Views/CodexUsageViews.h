#pragma once

#include "VetraCore/Usage/CodexUsage.h"
#include "VetraNative/Usage/Views/UsageMeters.h"

#include <QWidget>

class QVBoxLayout;

namespace vetra {

class CodexUsageService;

// Codex's large limit rows: "Current session" and "Weekly", each present when the snapshot
// has that window.
class CodexLimits : public UsageLimitRows {
    Q_OBJECT
public:
    CodexLimits(const CodexUsage::Snapshot& snapshot, double now, double spacing, QWidget* parent = nullptr);
    void set(const CodexUsage::Snapshot& snapshot, double now);
    static QList<UsagePair::Row> rows(const CodexUsage::Snapshot& snapshot, double now, bool use24,
                                      const LocalCal& cal);
    static QList<UsagePair::Row> rows(const CodexUsage::Snapshot& snapshot, double now);
};

// Where Codex's reading comes from: a green seal while a live reading is fresh.
class CodexSourceLine : public UsageSymbolLine {
    Q_OBJECT
public:
    CodexSourceLine(const CodexUsage::Snapshot& snapshot, const CodexUsageService& service, double now,
                    QWidget* parent = nullptr);
    void set(const CodexUsage::Snapshot& snapshot, const CodexUsageService& service, double now);
    static bool fresh(const CodexUsage::Snapshot& snapshot, double now);
    static QString words(const CodexUsage::Snapshot& snapshot, bool liveOn, double now);
};

// Why there is no Codex reading yet.
class CodexNoData : public UsageSymbolLine {
    Q_OBJECT
public:
    explicit CodexNoData(const CodexUsageService& service, QWidget* parent = nullptr);
    void set(const CodexUsageService& service);
    static QString sentence(bool liveOn, bool fetching, const std::optional<QString>& liveProblem);
};

// Codex's part of the usage tile: a head with its limits (or a compact pair) and the source
// or no-data line. Reads the service afresh on every `refresh`.
class CodexUsageSection : public QWidget {
    Q_OBJECT
public:
    CodexUsageSection(const CodexUsageService& service, double now, bool compact, QWidget* parent = nullptr);
    void refresh(double now);
    // What shows: a pair (compact with a snapshot), else the plain head with limits when
    // there is a snapshot.
    UsagePair* pair() const { return pair_; }
    UsageAgentHead* head() const { return head_; }
    CodexLimits* limits() const { return limits_; }
    UsageSymbolLine* line() const { return line_; }

private:
    void rebuild(double now);
    const CodexUsageService& service_;
    bool compact_;
    bool hadSnapshot_ = false;
    QVBoxLayout* column_;
    UsagePair* pair_ = nullptr;
    UsageAgentHead* head_ = nullptr;
    CodexLimits* limits_ = nullptr;
    UsageSymbolLine* line_ = nullptr;
};

} // namespace vetra
