#pragma once

#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraCore/Usage/CodexUsage.h"
#include "VetraNative/Panel/Agents/AgentsUsageCard.h"
#include "VetraNative/Usage/Views/UsageMeters.h"

#include <QAbstractButton>

class QVBoxLayout;
class QVariantAnimation;

namespace vetra {

class CodexLimits;
class CodexUsageService;
class PressStyle;
struct RailHooks;
class TileContext;
class UsageService;

// The agents screen's usage card: Claude's or Codex's limits in full, or both as small
// pairs, on a sky-toned card that takes the user to the usage tile when clicked. The widget
// is `cardWidth` × `height` plus `margin` on every side for the card's shadow; with nothing
// to show it hides itself (it takes no space). Main thread only.
class UsageAgentsCard : public QAbstractButton, public AgentsUsageCard {
    Q_OBJECT
public:
    static constexpr double cardWidth = 208;
    static constexpr double margin = 10;

    enum class Shows { nothing, claude, codex, both };

    // A click sends the panel's rail (`rail`) to the usage tile.
    UsageAgentsCard(UsageService& service, CodexUsageService& codex, RailHooks& rail, double height,
                    QWidget* parent = nullptr);

    // The card's usage service's report when it is usable, else nothing.
    std::optional<ClaudeUsage::Report> claude() const;
    static Shows shows(bool claude, bool snapshot);
    // "5 hours" (with a five-hour meter) and "Week".
    static QList<UsagePair::Row> claudeRows(const ClaudeUsage::Report& report, double now, bool use24,
                                            const LocalCal& cal);
    // "5 hours" and "Week" from the snapshot's windows.
    static QList<UsagePair::Row> codexRows(const CodexUsage::Snapshot& snapshot, double now, bool use24,
                                           const LocalCal& cal);
    // Sends the panel to the usage tile: nothing when the tile is hidden.
    static void goToUsageTile(TileContext& ctx, RailHooks& rail);

    Shows showing() const { return shows_; }
    bool hover() const { return hover_; }
    double lift() const { return lift_; }
    // Shows the services' state at `now`.
    void refresh(double now);
    MinuteTick* tick() const { return tick_; }
    // The agents row gives its cards the height of its viewport, which changes with the panel.
    void setCardHeight(double height) override;
    QWidget* widget() override { return this; }
    double widthInRow() const override { return cardWidth; }
    double shadowMargin() const override { return margin; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setHover(bool on);
    void place();
    void rebuild(Shows shows, double now);
    QRectF cardRect() const;

    UsageService& service_;
    CodexUsageService& codex_;
    double height_;
    Shows shows_ = Shows::nothing;
    std::optional<Shows> built_;
    bool hover_ = false;
    double lift_ = 0;
    QVariantAnimation* liftMove_;
    PressStyle* press_;
    MinuteTick* tick_;
    QVBoxLayout* column_;
    UsageLimits* claudeLimits_ = nullptr;
    UsageSourceLine* claudeSource_ = nullptr;
    CodexLimits* codexLimits_ = nullptr;
    UsageSymbolLine* codexSource_ = nullptr;
    UsagePair* claudePair_ = nullptr;
    UsagePair* codexPair_ = nullptr;
};

} // namespace vetra
