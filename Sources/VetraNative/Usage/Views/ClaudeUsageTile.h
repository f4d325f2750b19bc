#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraNative/Usage/Views/UsageMeters.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace vetra {

class CodexUsageSection;
class CodexUsageService;
class EmptyState;
class UsageService;

// The usage tile's body: Claude's meters, Codex's beside them when Codex is on this machine,
// or an empty state. Rebuilt from the services whenever they change and once a minute
// while the panel shows.
class UsageBody : public QWidget {
    Q_OBJECT
public:
    enum class Case {
        reading,    // no report yet
        noSessions, // a report with no use this week
        codexOnly,  // Codex's section alone
        both,       // Claude's pair, Codex's compact section and Claude's details
        claudeOnly, // Claude's limits and details
    };

    // `glyph` is the hosting tile's glyph, for the empty state's art; without it the body
    // reads the glyph its tile hands down.
    UsageBody(UsageService& service, CodexUsageService& codex, std::function<TileGlyph()> glyph = {},
              QWidget* parent = nullptr);

    // A report with week tokens or a five-hour meter.
    static bool usable(const std::optional<ClaudeUsage::Report>& report);
    static Case decide(const std::optional<ClaudeUsage::Report>& report, bool codexPresent);
    // The plan's label when the plan was detected or chosen ("pro", "max5", "max20").
    static std::optional<QString> planLabel(const ClaudeUsage::Report& report, const QString& planChoice);
    // "Current session" and "Weekly" for the pair head.
    static QList<UsagePair::Row> claudeRows(const ClaudeUsage::Report& report, double now);
    static bool codexPresent(const CodexUsageService& codex);

    Case shown() const { return case_; }
    // The widgets of the case shown (absent ones are null).
    EmptyState* empty() const { return empty_; }
    UsagePair* pair() const { return pair_; }
    CodexUsageSection* codexSection() const { return codex_; }
    UsageLimits* limits() const { return limits_; }
    UsageModels* models() const { return models_; }
    UsageSpend* spend() const { return spend_; }
    UsageSourceLine* source() const { return source_; }
    MinuteTick* tick() const { return tick_; }
    // Shows the services' state at `now`.
    void refresh(double now);

private:
    void rebuild(Case c, const std::optional<ClaudeUsage::Report>& report, double now);
    void swapIn(QWidget* content);

    UsageService& service_;
    CodexUsageService& codexService_;
    std::function<TileGlyph()> glyph_;
    MinuteTick* tick_;
    QVBoxLayout* frame_;
    QPointer<QWidget> content_;
    std::optional<Case> built_;
    bool builtModels_ = false;
    Case case_ = Case::reading;
    EmptyState* empty_ = nullptr;
    UsagePair* pair_ = nullptr;
    CodexUsageSection* codex_ = nullptr;
    UsageLimits* limits_ = nullptr;
    UsageModels* models_ = nullptr;
    UsageSpend* spend_ = nullptr;
    UsageSourceLine* source_ = nullptr;
};

// The panel's usage tile, "claude-usage".
class ClaudeUsageTile : public Tile {
public:
    // `service` and `codex` outlive the tile.
    ClaudeUsageTile(UsageService& service, CodexUsageService& codex);
    static std::shared_ptr<Tile> make(UsageService& service, CodexUsageService& codex);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* actions(TileContext& ctx) override;
    TileGlyph glyph() const override;
    void panelOpened(TileContext& ctx) override;
    UsageService& service() const { return service_; }
    CodexUsageService& codex() const { return codex_; }

    // Empty while Codex shows or there is no report; else the plan's label when known.
    static QString metaLine(bool codexPresent, const std::optional<ClaudeUsage::Report>& report,
                            const QString& planChoice);

private:
    TileSpec spec_;
    UsageService& service_;
    CodexUsageService& codex_;
};

} // namespace vetra
