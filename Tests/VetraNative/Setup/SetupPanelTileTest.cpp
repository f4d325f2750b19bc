#include "VetraNative/Setup/SetupPanelTile.h"

#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/TruthService.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Shell/ShellActions.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>

using namespace vetra;
using Row = SetupTruth::Row;
using TruthRowState = SetupTruth::Row::State;

namespace {

Row row(const QString& id, TruthRowState state, bool fix, Row::FixKind kind = Row::FixKind::card, QString target = {}) {
    Row r;
    r.id = id;
    r.name = id;
    r.state = state;
    r.detail = "detail";
    if (fix) r.fix = Row::Fix{kind, target, "Fix"};
    return r;
}

SetupTruth truthOf(QList<Row> rows) { return SetupTruth{rows, "summary", {}}; }

QStringList ids(const QList<Row>& rows) {
    QStringList out;
    for (const Row& r : rows) out.append(r.id);
    return out;
}

} // namespace

TEST(SetupPanelTile, HeadlineAndSubLine) {
    struct Case {
        std::optional<SetupTruth> truth;
        const char* headline;
        const char* sub;
    };
    QList<Row> nine;
    for (int i = 0; i < 9; ++i) nine.append(row(QString::number(i), i < 3 ? TruthRowState::live : TruthRowState::not_set_up, false));
    const QList<Case> cases = {
        {std::nullopt, "Checking", "Reading what this computer has"},
        {truthOf({}), "Could not read", "Open setup to see what is missing"},
        {truthOf({row("a", TruthRowState::live, false), row("b", TruthRowState::live, true)}), "All live",
         "Everything runs on the real thing"},
        {truthOf(nine), "3 of 9 live", "A few things left to connect"},
    };
    for (const Case& c : cases) {
        const auto s = SetupPanelTile::summary(c.truth);
        EXPECT_EQ(s.headline, c.headline);
        EXPECT_EQ(s.sub, c.sub);
    }
}

TEST(SetupPanelTile, PendingRowsPutSamplesFirstAndCountTheRestButNotWhatCannotBeHere) {
    const auto five = truthOf({row("n1", TruthRowState::not_set_up, true), row("n2", TruthRowState::not_set_up, true),
                               row("d1", TruthRowState::demo, true), row("d2", TruthRowState::demo, true), row("d3", TruthRowState::demo, true),
                               row("nofix", TruthRowState::not_set_up, false), row("live", TruthRowState::live, true),
                               // What this computer cannot have is nothing left to set up.
                               row("nomic", TruthRowState::unavailable, true)});
    const auto p = SetupPanelTile::pending(five);
    EXPECT_EQ(ids(p.shown), QStringList({"d1", "d2", "d3"}));
    EXPECT_EQ(p.overflow, "2 more in Setup");
    const auto three = SetupPanelTile::pending(
        truthOf({row("a", TruthRowState::demo, true), row("b", TruthRowState::not_set_up, true), row("c", TruthRowState::not_set_up, true)}));
    EXPECT_EQ(ids(three.shown), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(three.overflow.isEmpty());
    const auto four = SetupPanelTile::pending(truthOf({row("a", TruthRowState::demo, true), row("b", TruthRowState::not_set_up, true),
                                                       row("c", TruthRowState::not_set_up, true), row("d", TruthRowState::demo, true)}));
    EXPECT_EQ(ids(four.shown), QStringList({"a", "d", "b"}));
    EXPECT_EQ(four.overflow, "1 more in Setup");
}

TEST(SetupPanelTile, AFixOpensSetupWhereItIsFixed) {
    EXPECT_EQ(SetupPanelTile::focus(row("mail", TruthRowState::demo, true, Row::FixKind::connection, "gmail")), "gmail");
    EXPECT_EQ(SetupPanelTile::focus(row("stt", TruthRowState::not_set_up, true, Row::FixKind::card, "x")), "speech");
    EXPECT_EQ(SetupPanelTile::focus(row("stt", TruthRowState::not_set_up, true, Row::FixKind::connection, "grok_cli")), "grok_cli");
    EXPECT_EQ(SetupPanelTile::focus(row("music", TruthRowState::not_set_up, true, Row::FixKind::url, "https://x")), "truth");
    EXPECT_EQ(SetupPanelTile::buildLine("", ""), "Pindle development build");
    EXPECT_EQ(SetupPanelTile::buildLine("1.4", "212"), "Pindle 1.4 (build 212)");
}

TEST(SetupPanelTile, VoiceAndRoastAreWrittenToastedAndFlashed) {
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setRoastLevel(7); // outside 0...3 reads as absent
    SetupPanelTile tile(&store);
    TileContext ctx;
    test::RecordingPill pill(ctx);
    const auto& flashes = pill.flashes;
    tile.panelOpened(ctx);
    EXPECT_EQ(tile.roast(), 2);
    EXPECT_TRUE(tile.voiceOn());

    tile.setVoice(false, ctx);
    EXPECT_FALSE(AppSettings(store).voiceOn());
    EXPECT_EQ(ctx.toastText(), "Pindle will stay quiet");
    tile.setVoice(true, ctx);
    EXPECT_EQ(ctx.toastText(), "Pindle will speak");

    tile.setRoast(3, ctx);
    EXPECT_EQ(AppSettings(store).roastLevel(), 3);
    EXPECT_EQ(ctx.toastText(), "Roast level 3, spicy");
    ASSERT_EQ(flashes.size(), 1);
    EXPECT_EQ(flashes[0].mood, Mood::happy);
    EXPECT_EQ(flashes[0].ms, 900);
    tile.setRoast(9, ctx);
    EXPECT_EQ(tile.roast(), 2);
    EXPECT_EQ(ctx.toastText(), "Roast level 2, default");
}

TEST(SetupPanelTile, BodyShowsTheReportAndTheFootOpensSetup) {
    test::TempDir dir;
    VetraStore store(dir.path());
    SetupPanelTile tile(&store);
    ShellRequests shell;
    TileContext ctx;
    ctx.shell = &shell;
    std::unique_ptr<QWidget> body(tile.body(ctx));
    auto text = [&](const char* name) { return body->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("headline"), "Checking");
    const auto keep = TruthService::reportSource;
    TruthService::reportSource = [](SetupModel*) -> QCoro::Task<Truth::Report> {
        Truth::Report r;
        r.rows = {{Truth::Id::agents, "Agents", Truth::State::live, "", std::nullopt, std::nullopt},
                  {Truth::Id::mail, "Mail", Truth::State::demo, "", std::nullopt,
                   Truth::Fix{"Connect", Truth::Fix::Kind::connection, "gmail"}}};
        co_return r;
    };
    tile.panelOpened(ctx);
    ASSERT_TRUE(test::waitFor([&] { return tile.truth().has_value(); }));
    TruthService::reportSource = keep;
    EXPECT_EQ(text("headline"), "1 of 2 live");
    QStringList opened;
    QObject window;
    QObject::connect(&shell, &ShellRequests::setupWanted, &window,
                     [&](const QString& focus) { opened.append(focus); });
    QAbstractButton* mail = nullptr;
    for (auto* b : body->findChildren<QAbstractButton*>())
        if (b->text() == "Mail") mail = b;
    ASSERT_NE(mail, nullptr);
    mail->click();
    std::unique_ptr<QWidget> foot(tile.foot(ctx));
    static_cast<QAbstractButton*>(foot.get())->click();
    EXPECT_EQ(opened, QStringList({"gmail", ""}));
}

TEST(SetupPanelTile, RoastAndAppearanceUseTheSetupSegments) {
    test::TempDir dir;
    VetraStore store(dir.path());
    const Skin keep = Theme::skin();
    Theme::setSkin(Skin::og);
    SetupPanelTile tile(&store);
    TileContext ctx;
    std::unique_ptr<QWidget> body(tile.body(ctx));
    SetupSeg* roast = nullptr;
    int appearance = 0, style = 0;
    for (auto* seg : body->findChildren<SetupSeg*>()) {
        if (qobject_cast<AppearanceSeg*>(seg)) ++appearance;
        else if (qobject_cast<StyleSeg*>(seg)) ++style;
        else roast = seg;
    }
    EXPECT_EQ(appearance, 1);
    EXPECT_EQ(style, 1);
    ASSERT_NE(roast, nullptr);
    EXPECT_EQ(roast->chosen(), "2");
    ASSERT_NE(roast->pills(), nullptr);
    auto* pills = roast->pills();
    pills->resize(pills->sizeHint());
    const QPointF spicy = pills->pillRects().value(3).center();
    QMouseEvent release(QEvent::MouseButtonRelease, spicy, pills->mapToGlobal(spicy), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(pills, &release);
    EXPECT_EQ(tile.roast(), 3);
    EXPECT_EQ(AppSettings(store).roastLevel(), 3);
    EXPECT_EQ(ctx.toastText(), "Roast level 3, spicy");
    Theme::setSkin(keep);
}

TEST(SetupPanelTile, LabelsAndSymbolsFollowAThemeSwitchAfterTheBodyIsBuilt) {
    test::TempDir dir;
    VetraStore store(dir.path());
    SetupPanelTile tile(&store);
    TileContext ctx;
    ThemeController& theme = ThemeController::shared();
    theme.choose(ThemePref::dark);
    std::unique_ptr<QWidget> body(tile.body(ctx));
    QLabel* speaks = nullptr;
    for (auto* l : body->findChildren<QLabel*>())
        if (l->text() == "Pindle speaks") speaks = l;
    ASSERT_NE(speaks, nullptr);
    QWidget* symbol = body->findChild<QWidget*>("symbol");
    ASSERT_NE(symbol, nullptr);
    auto symbolInk = [&] {
        QImage img(symbol->size() * 2, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::transparent);
        symbol->render(&img);
        // The most opaque pixel of the mark carries its colour.
        QColor best(Qt::transparent);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > best.alpha()) best = img.pixelColor(x, y);
        return best;
    };
    for (ThemeName name : {ThemeName::light, ThemeName::dark}) {
        theme.choose(name == ThemeName::light ? ThemePref::light : ThemePref::dark);
        ASSERT_EQ(theme.current(), name);
        const struct {
            QLabel* label;
            const char* token;
        } cases[] = {{body->findChild<QLabel*>("headline"), "ink"},
                     {body->findChild<QLabel*>("sub"), "muted-deep"},
                     {speaks, "ink"}};
        for (const auto& c : cases) {
            ASSERT_NE(c.label, nullptr);
            EXPECT_EQ(c.label->palette().color(QPalette::WindowText),
                      TokenStyle::resolved(QString::fromLatin1(c.token), name))
                << c.label->text().toStdString() << " in " << rawValue(name).toStdString();
        }
        const QColor ink = symbolInk();
        const QColor want = TokenStyle::resolved(QStringLiteral("muted-deep"), name);
        EXPECT_NEAR(ink.red(), want.red(), 12) << rawValue(name).toStdString();
        EXPECT_NEAR(ink.blue(), want.blue(), 12) << rawValue(name).toStdString();
    }
    theme.choose(ThemePref::light);
}
