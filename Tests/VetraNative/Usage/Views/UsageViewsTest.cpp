#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Usage/Views/ClaudeUsageTile.h"
#include "VetraNative/Usage/Views/CodexUsageViews.h"
#include "VetraNative/Usage/Views/UsageAgentsCard.h"
#include "VetraNative/Usage/Views/UsageMeters.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include "VetraNative/Panel/Tiles/TileScroll.h"

#include <gtest/gtest.h>
#include <QScrollArea>
#include <QScrollBar>

using namespace vetra;
using vetra::test::TempDir;
using Kind = ClaudeUsage::Source::Kind;

namespace {

constexpr double minute = 60'000;
constexpr double hour = 3'600'000;
const LocalCal utc("UTC");

ClaudeUsage::Report report(std::optional<double> fivePercent, double weekPercent = 20, qint64 weekTokens = 1000) {
    ClaudeUsage::Report r;
    if (fivePercent) r.fiveHour = ClaudeUsage::Meter{*fivePercent, std::nullopt, 0, 1.5, 12'345, ClaudeUsage::Source::plan()};
    r.week = ClaudeUsage::Meter{weekPercent, std::nullopt, 0, 9, weekTokens, ClaudeUsage::Source::plan()};
    return r;
}

} // namespace

TEST(UsageCountdown, WholeMinutesRoundedUp) {
    const double now = 1'800'000'000'000;
    const struct {
        std::optional<double> in;
        std::optional<QString> out;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {now, std::nullopt},
        {now - minute, std::nullopt},
        {now + 30'000, "1 min"},
        {now + 42 * minute, "42 min"},
        {now + 59 * minute + 1'000, "1 h 0 min"},
        {now + 61 * minute, "1 h 1 min"},
        {now + 120 * minute, "2 h 0 min"},
        {now + 4 * hour + 59 * minute + 30'000, "5 h 0 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsageLimits::countdown(c.in, now), c.out) << (c.in ? *c.in - now : -1);
}

TEST(UsageLook, MeterColoursFollowThePercentAsPassed) {
    const struct {
        double percent;
        const char* fill;
        const char* figure;
        const char* text;
    } cases[] = {
        {0, "ink-blue", "ink", "0"},       {74.9, "ink-blue", "ink", "75"}, {75, "ink-amber", "ink-amber", "75"},
        {89.99, "ink-amber", "ink-amber", "90"}, {90, "pink", "pink", "90"}, {130, "pink", "pink", "130"},
        {2.5, "ink-blue", "ink", "3"},     {-0.5, "ink-blue", "ink", "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UsageLook::meterInk(c.percent, "ink-blue"), c.fill) << c.percent;
        EXPECT_EQ(UsageLook::figureInk(c.percent), c.figure) << c.percent;
        EXPECT_EQ(UsageLook::percentText(c.percent), c.text) << c.percent;
    }
}

TEST(UsageLimitRows, ClaudeRowsForEachMeterState) {
    const double now = 1'800'000'000'000;
    using Row = UsageLimitRows::Row;
    // No five-hour meter.
    auto r = report(std::nullopt, 12);
    auto rows = UsageLimits::rows(r, now, true, utc);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (Row{"Current session", 0, "Starts with your next prompt", false}));
    EXPECT_EQ(rows[1], (Row{"Weekly", 12, "Last 7 days", false}));

    // A refused request: limit reached with the alarm, in both windows.
    r = report(100, 100);
    r.fiveHour->source = ClaudeUsage::Source::limitHit();
    r.fiveHour->resetsAt = now + hour;
    r.week.source = ClaudeUsage::Source::limitHit();
    rows = UsageLimits::rows(r, now, true, utc);
    EXPECT_EQ(rows[0], (Row{"Current session", 100, "Limit reached", true}));
    EXPECT_TRUE(rows[1].alarm);

    // A countdown that rounds up into hours; a weekly reset whose words are capitalised here
    // and left alone in the model bars.
    r = report(41.6, 3);
    r.fiveHour->resetsAt = now + 59 * minute + 1'000;
    r.week.resetsAt = now + 3 * 24 * hour;
    r.models = {{"Opus", 50, now + 3 * 24 * hour}};
    rows = UsageLimits::rows(r, now, true, utc);
    EXPECT_EQ(rows[0], (Row{"Current session", 41.6, "Resets in 1 h 0 min", false}));
    const QString words = *ClaudeUsage::resetWords(r.week.resetsAt, now, true, utc);
    ASSERT_TRUE(words.contains("resets")) << words.toStdString();
    EXPECT_EQ(rows[1].note, QString(words).replace("resets", "Resets"));
    const auto models = UsageModels::rows(r, now, true, utc);
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0], (UsagePair::Row{"Opus weekly", 50, words}));

    // A reset that is due now gives an empty note.
    r.fiveHour->resetsAt = now;
    EXPECT_EQ(UsageLimits::rows(r, now, true, utc)[0].note, "");
}

TEST(UsageSpend, WindowAndTodayLines) {
    auto r = report(10);
    r.fiveHour->cost = 1.5;
    r.fiveHour->tokens = 12'345;
    EXPECT_EQ(UsageSpend::lines(r), QStringList{"This window $1.50 · 12k tokens"});
    r.today = {{"Opus 4.1", 10, 4}, {"Sonnet 4", 10, 2}, {"Haiku 4.5", 10, 1}, {"Opus 4.5", 10, 0.5}, {"Sonnet 4.5", 1, 0.25}};
    r.fiveHour.reset();
    const QStringList lines = UsageSpend::lines(r);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "Today " + ClaudeUsage::dollars(r.todayCost()) + " · Opus 4.1 $4.00 · Sonnet 4 $2.00");
    EXPECT_TRUE(UsageSpend::lines(report(std::nullopt)).isEmpty());
}

TEST(UsageSourceLine, ChoosesTheSourceToExplain) {
    const auto official = ClaudeUsage::Source::official(5);
    const auto calibrated = ClaudeUsage::Source::calibrated(5, true);
    const auto hit = ClaudeUsage::Source::limitHit();
    const auto plan = ClaudeUsage::Source::plan();
    const struct {
        std::optional<ClaudeUsage::Source> five;
        ClaudeUsage::Source week;
        Kind chosen;
        bool confirmed;
    } cases[] = {
        {plan, official, Kind::official, true},    {calibrated, plan, Kind::calibrated, false},
        {hit, plan, Kind::limitHit, true},         {official, plan, Kind::official, true},
        {std::nullopt, hit, Kind::limitHit, true}, {std::nullopt, plan, Kind::plan, false},
    };
    for (const auto& c : cases) {
        auto r = report(std::nullopt);
        if (c.five) {
            r.fiveHour = ClaudeUsage::Meter{};
            r.fiveHour->source = *c.five;
        }
        r.week.source = c.week;
        const auto choice = UsageSourceLine::choose(r);
        EXPECT_EQ(choice.source.kind, c.chosen);
        EXPECT_EQ(choice.confirmed, c.confirmed);
    }
}

TEST(UsageBody, CasesPlanLabelsMetaAndGlyph) {
    using Case = UsageBody::Case;
    const auto unusable = report(std::nullopt, 0, 0);
    const struct {
        std::optional<ClaudeUsage::Report> report;
        bool codex;
        Case shown;
    } cases[] = {
        {std::nullopt, false, Case::reading},  {unusable, false, Case::noSessions},
        {std::nullopt, true, Case::codexOnly}, {unusable, true, Case::codexOnly},
        {report(5, 0, 0), false, Case::claudeOnly}, {report(std::nullopt, 1, 1), true, Case::both},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsageBody::decide(c.report, c.codex), c.shown);

    auto r = report(5);
    r.plan = ClaudeUsage::Plan::max5;
    EXPECT_EQ(UsageBody::planLabel(r, "auto"), std::nullopt);
    EXPECT_EQ(UsageBody::planLabel(r, "max5"), "Max 5x");
    EXPECT_EQ(UsageBody::planLabel(r, "MAX5"), std::nullopt);
    r.planDetected = true;
    EXPECT_EQ(UsageBody::planLabel(r, "auto"), "Max 5x");
    EXPECT_EQ(ClaudeUsageTile::metaLine(false, r, "auto"), "Max 5x");
    EXPECT_EQ(ClaudeUsageTile::metaLine(true, r, "max5"), "");
    EXPECT_EQ(ClaudeUsageTile::metaLine(false, std::nullopt, "max5"), "");
    // Whether the report is usable does not matter for the meta line.
    EXPECT_EQ(ClaudeUsageTile::metaLine(false, unusable, "pro"), "Pro");
}

TEST(CodexViews, RowsSourceWordsAndNoDataSentences) {
    const double now = 1'800'000'000'000;
    CodexUsage::Snapshot s;
    s.at = now;
    s.week = CodexUsage::Window{140, 10080, now + 2 * hour};
    auto rows = CodexLimits::rows(s, now, true, utc);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].title, "Weekly");
    EXPECT_EQ(rows[0].percent, 100);
    s.fiveHour = CodexUsage::Window{-3, 300, std::nullopt};
    s.week->resetsAt = now - minute;
    rows = CodexLimits::rows(s, now, true, utc);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (UsagePair::Row{"Current session", 0, ""}));
    EXPECT_EQ(rows[1].percent, 0);
    EXPECT_TRUE(rows[1].note.startsWith("Reset since")) << rows[1].note.toStdString();
    EXPECT_TRUE(CodexLimits::rows(CodexUsage::Snapshot{}, now, true, utc).isEmpty());

    const QString suffix = ". Live limits in Setup show the Codex app’s use too";
    s.at = now - 9 * minute;
    EXPECT_FALSE(CodexSourceLine::words(s, false, now).endsWith(suffix));
    s.at = now - 10 * minute;
    EXPECT_TRUE(CodexSourceLine::words(s, false, now).endsWith(suffix));
    EXPECT_FALSE(CodexSourceLine::words(s, true, now).endsWith(suffix));

    EXPECT_EQ(CodexNoData::sentence(true, true, QString("x")), "Asking Codex…");
    EXPECT_EQ(CodexNoData::sentence(true, false, QString("Codex did not start.")), "Codex did not start.");
    EXPECT_EQ(CodexNoData::sentence(true, false, std::nullopt),
              "Codex has not said yet. It is asked again after you use it.");
    EXPECT_TRUE(CodexNoData::sentence(false, true, QString("x")).startsWith("No limits from Codex yet."));
}

TEST(UsageAgentsCard, WhatShowsAndTheCompactRows) {
    using Shows = UsageAgentsCard::Shows;
    EXPECT_EQ(UsageAgentsCard::shows(false, false), Shows::nothing);
    EXPECT_EQ(UsageAgentsCard::shows(true, false), Shows::claude);
    EXPECT_EQ(UsageAgentsCard::shows(false, true), Shows::codex);
    EXPECT_EQ(UsageAgentsCard::shows(true, true), Shows::both);

    const double now = 1'800'000'000'000;
    auto r = report(std::nullopt, 30);
    auto rows = UsageAgentsCard::claudeRows(r, now, true, utc);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (UsagePair::Row{"Week", 30, ""}));
    r = report(55, 30);
    r.fiveHour->resetsAt = now + 2 * hour;
    r.week.resetsAt = now + 2 * hour;
    rows = UsageAgentsCard::claudeRows(r, now, true, utc);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (UsagePair::Row{"5 hours", 55, ClaudeUsage::untilWords(now + 2 * hour, now)}));
    EXPECT_EQ(rows[1].note, WallClock::when(now + 2 * hour, now, true, utc));

    CodexUsage::Snapshot s;
    s.fiveHour = CodexUsage::Window{120, 300, now - 1};
    s.week = CodexUsage::Window{-5, 10080, std::nullopt};
    rows = UsageAgentsCard::codexRows(s, now, true, utc);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (UsagePair::Row{"5 hours", 0, "reset"}));
    EXPECT_EQ(rows[1], (UsagePair::Row{"Week", 0, ""}));
    s.fiveHour->resetsAt = now + hour;
    EXPECT_EQ(UsageAgentsCard::codexRows(s, now, true, utc)[0].percent, 100);
}

// ---- widgets over the real services ----

namespace {

// A tile with the usage tile's id that outlives every fixture (the registry keeps it).
class StandInTile : public Tile {
public:
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext&) override { return nullptr; }

private:
    TileSpec spec_{"claude-usage", "Usage", "Usage", 336, "tone-sky", 87, true};
};

struct ViewFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<VetraStore> store;
    TileContext ctx;
    std::unique_ptr<UsageService> service;
    std::unique_ptr<CodexUsageService> codex;
    double now = Clock::now();

    void SetUp() override {
        Theme::registerFonts();
        store = std::make_unique<VetraStore>(dir.file("store"));
        service = std::make_unique<UsageService>(*store, ctx, UsageService::Paths{dir.file(".claude"), dir.file("data")});
        service->clock = [this] { return now; };
        codex = std::make_unique<CodexUsageService>(*store, ctx);
        codex->clock = [this] { return now; };
        codex->codexHome = [this] { return dir.file("codex"); };
        codex->overridePath = [] { return std::nullopt; };
        ctx.setPanelOpen(true);
    }

    void show(const ClaudeUsage::Report& r) {
        service->apply(r);
        service->panelOpened();
    }
    // A Codex rollout with a five-hour reading, scanned by the service.
    void codexReading(double percent) {
        const auto p = LocalCal::current().parts(now);
        const QString folder = QStringLiteral("codex/sessions/%1/%2/%3/")
                                   .arg(p.year, 4, 10, QLatin1Char('0'))
                                   .arg(p.month + 1, 2, 10, QLatin1Char('0'))
                                   .arg(p.day, 2, 10, QLatin1Char('0'));
        dir.write(folder + "rollout-1.jsonl",
                  QStringLiteral(R"({"timestamp":"%1","type":"event_msg","payload":{"type":"token_count","rate_limits":)"
                                 R"({"primary":{"used_percent":%2,"window_minutes":300,"resets_at":%3}}}})")
                          .arg(JSDate::iso(now))
                          .arg(percent)
                          .arg(qint64((now + 2 * hour) / 1000))
                          .toUtf8() +
                      '\n');
        codex->poll(true);
        QElapsedTimer t;
        t.start();
        while (!codex->snapshot() && t.elapsed() < 5'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(codex->snapshot());
    }
    static QImage render(QWidget& w, ThemeName scheme) {
        Theme::setAppearance(scheme);
        w.resize(336, std::max(w.sizeHint().height(), 200));
        w.show();
        // Let a swap's fade finish.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Theme::ns(QStringLiteral("tone-sky"), scheme));
        w.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }
    static void keep(const QImage& image, const char* name) {
        // Set VETRA_USAGE_SHOTS to a folder to look at the pictures.
        const QByteArray folder = qgetenv("VETRA_USAGE_SHOTS");
        if (!folder.isEmpty()) image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
    }
};

} // namespace

TEST_F(ViewFixture, BodyFollowsTheServices) {
    UsageBody body(*service, *codex);
    ASSERT_EQ(body.shown(), UsageBody::Case::reading);
    ASSERT_TRUE(body.empty());

    show(report(std::nullopt, 0, 0));
    EXPECT_EQ(body.shown(), UsageBody::Case::noSessions);

    auto r = report(41, 80);
    r.fiveHour->resetsAt = now + 90 * minute;
    r.models = {{"Opus", 96, std::nullopt}};
    show(r);
    ASSERT_EQ(body.shown(), UsageBody::Case::claudeOnly);
    ASSERT_TRUE(body.limits() && body.models() && body.spend() && body.source());
    EXPECT_FALSE(body.pair());
    ASSERT_EQ(body.limits()->rowViews().size(), 2);
    UsageLimitRow* session = body.limits()->rowViews()[0];
    EXPECT_EQ(session->note(), "Resets in 1 h 30 min");

    // A new report updates the same rows in place.
    r.fiveHour->percent = 93;
    show(r);
    EXPECT_EQ(body.limits()->rowViews()[0], session);
    EXPECT_EQ(session->bar()->percent(), 93);
    EXPECT_EQ(session->bar()->ink(), "pink");

    // Codex appears: the pair, Codex's compact section and the details.
    codexReading(20);
    ASSERT_EQ(body.shown(), UsageBody::Case::both);
    ASSERT_TRUE(body.pair() && body.codexSection() && body.models());
    EXPECT_FALSE(body.limits());
    ASSERT_TRUE(body.codexSection()->pair());
    EXPECT_EQ(body.codexSection()->pair()->bars().size(), 1);

    ClaudeUsageTile tile(*service, *codex);
    EXPECT_EQ(tile.spec().id, "claude-usage");
    EXPECT_EQ(tile.glyph().kind, TileGlyph::Kind::symbol);
}

// The details scroll in the kit's list: no scroll bar of the desktop's style, which is grey,
// takes width from the text and stays light in dark mode.
TEST_F(ViewFixture, TheDetailsScrollInTheKitsListWithoutADesktopScrollBar) {
    UsageBody body(*service, *codex);
    auto r = report(41, 80);
    r.models = {{"Opus", 96, std::nullopt}, {"Sonnet", 12, std::nullopt}};
    show(r);
    ASSERT_EQ(body.shown(), UsageBody::Case::claudeOnly);
    body.resize(336, 160); // shorter than the details
    body.show();
    QCoreApplication::processEvents();
    auto* list = body.findChild<TileScroll*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows().size(), 4) << "limits, models, spend and source";
    for (QScrollBar* bar : body.findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisible()) << "no desktop scroll bar";
    EXPECT_EQ(body.limits()->width(), list->scroller()->viewport()->width()) << "rows keep the whole width";
    for (const ThemeName scheme : {ThemeName::light, ThemeName::dark}) {
        Theme::setAppearance(scheme);
        body.resize(336, 220);
        QCoreApplication::processEvents();
        QImage image(body.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Theme::ns(QStringLiteral("tone-sky"), scheme));
        body.render(&image, {}, {}, QWidget::DrawChildren);
        keep(image, scheme == ThemeName::dark ? "usermends-usage-scroll-dark.png" : "usermends-usage-scroll-light.png");
    }
    Theme::setAppearance(ThemeName::light);
}

TEST_F(ViewFixture, CodexSectionWithoutAReadingExplainsWhy) {
    CodexUsageSection compact(*codex, now, true);
    EXPECT_FALSE(compact.pair());
    EXPECT_TRUE(compact.head());
    ASSERT_TRUE(compact.line());
    EXPECT_EQ(compact.line()->symbol(), "hourglass");
    EXPECT_TRUE(compact.line()->text().startsWith("No limits from Codex yet."));
    codexReading(50);
    compact.refresh(now);
    ASSERT_TRUE(compact.pair());
    EXPECT_EQ(compact.line()->symbol(), "chart.bar.fill");
}

TEST_F(ViewFixture, AgentsCardShowsLiftsAndSendsTheRailToTheTile) {
    // The rail the card sends is the one it is given.
    int workspace = 0;
    QStringList revealed;
    RailHooks rail;
    rail.requestWorkspace = [&] { ++workspace; };
    rail.revealChip = [&](const QString& id) { revealed << "chip " + id; };
    rail.revealTile = [&](const QString& id) { revealed << "tile " + id; };
    UsageAgentsCard card(*service, *codex, rail, 240);
    EXPECT_EQ(card.showing(), UsageAgentsCard::Shows::nothing);
    EXPECT_TRUE(card.isHidden());
    show(report(std::nullopt, 0, 0)); // not usable: still nothing
    EXPECT_EQ(card.showing(), UsageAgentsCard::Shows::nothing);

    // The card reads its own service's report.
    service->clock = [at = now] { return at; };
    service->apply(report(30, 40));
    service->panelOpened();
    card.refresh(now);
    EXPECT_EQ(card.showing(), UsageAgentsCard::Shows::claude);
    codexReading(10);
    EXPECT_EQ(card.showing(), UsageAgentsCard::Shows::both);

    // Hover lifts only while the panel is open.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    ctx.setPanelOpen(false);
    QApplication::sendEvent(&card, &enter);
    EXPECT_FALSE(card.hover());
    ctx.setPanelOpen(true);
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.hover());

    // A click with the usage tile hidden changes nothing; with it visible the rail is sent.
    TileRegistry tiles(ctx, TileLayout{});
    ctx.setActiveTab("today");
    card.click();
    EXPECT_EQ(workspace, 0);
    EXPECT_EQ(ctx.activeTab(), "today");
    tiles.registerTile(std::make_shared<StandInTile>());
    ASSERT_TRUE(tiles.tile("claude-usage"));
    card.click();
    EXPECT_EQ(workspace, 1);
    EXPECT_EQ(ctx.activeTab(), "claude-usage");
    EXPECT_EQ(revealed, (QStringList{"chip claude-usage", "tile claude-usage"}));
}

TEST_F(ViewFixture, DrawsInLightAndDark) {
    auto r = report(62, 81);
    r.fiveHour->resetsAt = now + 2 * hour + 5 * minute;
    r.week.resetsAt = now + 3 * 24 * hour;
    r.models = {{"Opus", 92, now + 3 * 24 * hour}};
    r.today = {{"Opus 4.1", 10, 4}, {"Sonnet 4", 10, 2}};
    show(r);
    UsageBody body(*service, *codex);
    TileEnvironment::setInk(&body, TokenStyle{"ink-blue"});
    const QImage light = render(body, ThemeName::light);
    const QImage dark = render(body, ThemeName::dark);
    keep(light, "usage-light.png");
    keep(dark, "usage-dark.png");
    // Something was drawn over the ground, and the two looks differ.
    const QRgb ground = light.pixel(light.width() - 1, light.height() - 1);
    int marked = 0;
    for (int y = 0; y < light.height(); y += 2)
        for (int x = 0; x < light.width(); x += 2)
            marked += light.pixel(x, y) != ground;
    EXPECT_GT(marked, 500);
    EXPECT_NE(light, dark);

    codexReading(35);
    const QImage both = render(body, ThemeName::light);
    keep(both, "usage-both-light.png");
    keep(render(body, ThemeName::dark), "usage-both-dark.png");
    service->clock = [at = now] { return at; };
    service->apply(r);
    service->panelOpened();
    RailHooks rail;
    UsageAgentsCard card(*service, *codex, rail, 250);
    card.refresh(now);
    const QImage cardLight = render(card, ThemeName::light);
    keep(cardLight, "card-light.png");
    keep(render(card, ThemeName::dark), "card-dark.png");
    Theme::setAppearance(ThemeName::light);
    codex->disconnectLive();
    service->apply(report(std::nullopt, 0, 0));
    service->panelOpened();
    card.refresh(now);
    keep(render(card, ThemeName::light), "card-codex-light.png");
    EXPECT_NE(cardLight, render(card, ThemeName::light));
    Theme::setAppearance(ThemeName::light);
}

// A meter moves to a new figure only where it can be seen and by at least a pixel: a report
// comes with every reply an agent writes, and a move ticks the animation clock for most of a
// second. Elsewhere (a hidden panel, a tile scrolled out of the rail) and for a smaller step it
// stands at the figure at once.
TEST(UsageMeterBar, MovesOnlyWhereItCanBeSeenAndByAPixelOrMore) {
    QWidget window;
    window.resize(300, 60);
    auto* bar = new UsageMeterBar(10, QStringLiteral("ink-green"), 6, &window);
    bar->setGeometry(10, 10, 200, 6);
    const auto shows = [&] { return bar->meter()->fraction(); };
    ASSERT_GT(UsageLook::meterMotion().lengthMs(), 0) << "meters move in this look";

    bar->set(60, QStringLiteral("ink-green"));
    EXPECT_DOUBLE_EQ(shows(), 0.6) << "a hidden meter stands at its figure";

    window.show();
    ASSERT_TRUE(test::waitFor([&] { return bar->isVisible(); }));
    bar->set(90, QStringLiteral("ink-green"));
    EXPECT_LT(shows(), 0.9) << "a meter in sight moves to its figure";
    ASSERT_TRUE(test::waitFor([&] { return std::abs(shows() - 0.9) < 1e-3; }));

    bar->set(90.2, QStringLiteral("ink-green"));
    EXPECT_DOUBLE_EQ(shows(), 0.902) << "less than a pixel of it changes at once";

    bar->move(400, 10); // past the window's edge: nothing of it shows
    bar->set(20, QStringLiteral("ink-green"));
    EXPECT_DOUBLE_EQ(shows(), 0.2) << "a meter out of sight stands at its figure";
}
