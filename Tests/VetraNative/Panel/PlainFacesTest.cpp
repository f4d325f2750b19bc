// The professional look's faces drawn and checked at a few pixels, and the face of a
// session following the look.
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/PlainFaces.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Face.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QPainter>

namespace vetra {
namespace {

QImage canvas(int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor token(const char* name) { return TokenStyle::resolved(QLatin1String(name), ThemeController::shared().current()); }

struct LookGuard {
    MascotMode was = ThemeController::shared().mascot();
    explicit LookGuard(MascotMode mode) {
        ThemeController::shared().saveMascot = [](MascotMode) {};
        ThemeController::shared().chooseMascot(mode);
    }
    ~LookGuard() { ThemeController::shared().chooseMascot(was); }
};

LiveSession session(LiveActivity activity, std::optional<WaitReason> wait = std::nullopt) {
    LiveSession s;
    s.id = QStringLiteral("a");
    s.agent = AgentKind::claude;
    s.activity = activity;
    s.waitingFor = wait;
    s.color = SessionColors::all()[3];
    return s;
}

TEST(PlainFacesTest, CrownTileIsARaisedSquareWithACrown) {
    QImage img = canvas(100);
    QPainter p(&img);
    PlainFace::paint(p, QRectF(0, 0, 100, 100));
    p.end();
    // The tile spans 17..83; its corner band is plain "raised", the crown sits in the middle.
    EXPECT_TRUE(near(img.pixelColor(24, 50), token("raised")));
    EXPECT_TRUE(near(img.pixelColor(50, 24), token("raised")));
    int crown = 0;
    for (int y = 37; y < 63; ++y)
        for (int x = 37; x < 63; ++x)
            crown += near(img.pixelColor(x, y), token("muted-deep"), 30) ? 1 : 0;
    EXPECT_GT(crown, 40);
    EXPECT_EQ(img.pixelColor(3, 50).alpha(), 0);
}

TEST(PlainFacesTest, AgentMarkDotAndQuietTile) {
    struct Case {
        LiveActivity activity;
        std::optional<WaitReason> wait;
        const char* dot; // nullptr: no dot
    };
    const Case cases[] = {
        {LiveActivity::thinking, std::nullopt, "blue"},
        {LiveActivity::waiting, WaitReason::approval, "ink-pink"},
        {LiveActivity::finished, std::nullopt, "ink-green"},
        {LiveActivity::idle, std::nullopt, nullptr},
    };
    // Side 62 at size 100, the tile centred (19..81); the dot's centre 6.2 beyond its corner.
    const QPoint dot(81 + 6, 19 - 6);
    auto tileAlpha = [](const QImage& img) {
        qint64 sum = 0;
        for (int y = 30; y < 70; ++y)
            for (int x = 30; x < 70; ++x)
                sum += img.pixelColor(x, y).alpha();
        return sum;
    };
    qint64 fullAlpha = 0;
    for (const Case& c : cases) {
        QImage img = canvas(100);
        QPainter p(&img);
        PlainAgentMark::paint(p, QRectF(0, 0, 100, 100), session(c.activity, c.wait));
        p.end();
        if (c.dot) {
            EXPECT_TRUE(near(img.pixelColor(dot), token(c.dot))) << c.dot;
            fullAlpha = tileAlpha(img);
        } else {
            EXPECT_EQ(img.pixelColor(dot).alpha(), 0);
            // The quiet tile and its mark show at half strength.
            EXPECT_NEAR(double(tileAlpha(img)) / double(fullAlpha), 0.5, 0.06);
        }
    }
    EXPECT_GT(fullAlpha, 0);
    EXPECT_EQ(PlainAgentMark::side(100), 62);
    EXPECT_EQ(PlainAgentMark::side(37), 23); // 22.94 rounds to the nearest
}

// A face hidden on a screen the panel does not show reads its sheet only as it shows or as its
// screen becomes the panel's; one on the agents screen is ready while hidden, for the opening.
TEST(PlainFacesTest, AFaceOffThePanelsScreenReadsItsSheetOnlyAsItComesIntoPlay) {
    LookGuard look(MascotMode::vetra);
    TileContext ctx;
    ASSERT_NE(ctx.screen().screen, PanelScreen::agents);
    LiveFace shown(QStringLiteral("vetra-panel"), QStringLiteral("idle"), 64, ctx);
    EXPECT_EQ(shown.stage(), nullptr) << "a hidden face off the panel's screen made its stage";
    shown.show();
    ASSERT_NE(shown.stage(), nullptr) << "the shown face has no stage";
    EXPECT_EQ(shown.stage()->key(), QStringLiteral("vetra-panel|idle|64"));

    LiveFace waiting(QStringLiteral("vetra-panel"), QStringLiteral("idle"), 64, ctx);
    EXPECT_EQ(waiting.stage(), nullptr);
    ctx.setScreen({PanelScreen::agents, std::nullopt});
    EXPECT_NE(waiting.stage(), nullptr) << "the face stayed unmade as its screen became the panel's";

    LiveFace ready(QStringLiteral("vetra-panel"), QStringLiteral("idle"), 64, ctx);
    EXPECT_NE(ready.stage(), nullptr) << "a hidden face on the panel's screen waits for its show";
}

TEST(PlainFacesTest, AgentFaceFollowsTheLookAndTheFaceSeamsDraw) {
    LiveSession s = session(LiveActivity::thinking);
    TileContext ctx;
    {
        LookGuard look(MascotMode::professional);
        AgentFace face(s, 64, ctx);
        face.show();
        EXPECT_NE(qobject_cast<PlainAgentMark*>(face.shown()), nullptr);
        ThemeController::shared().chooseMascot(MascotMode::vetra);
        auto* live = qobject_cast<LiveFace*>(face.shown());
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(AgentFace::spriteSet(s), QStringLiteral("sibling-") + SessionColors::names()[3] +
                                               QStringLiteral("-panel"));
        ASSERT_NE(live->stage(), nullptr);
        EXPECT_EQ(live->stage()->key(), AgentFace::spriteSet(s) + QStringLiteral("|thinking|64"));
    }
    // The face seams: the atlas's still of a state, and the crown tile in the plain look.
    EXPECT_FALSE(mascotStill(QStringLiteral("sibling-mint-panel"), QStringLiteral("waiting")).isNull());
    EXPECT_TRUE(mascotStill(QStringLiteral("no-such-set"), QStringLiteral("idle")).isNull());
    {
        LookGuard look(MascotMode::professional);
        QImage img = canvas(100);
        QPainter p(&img);
        Face::paint(p, QRectF(0, 0, 100, 100), QStringLiteral("sibling-mint-panel"), QStringLiteral("idle"));
        p.end();
        EXPECT_TRUE(near(img.pixelColor(24, 50), token("raised")));
        EXPECT_EQ(img.pixelColor(8, 50).alpha(), 0) << "the crown tile, not the wider fallback circle";
    }
}

TEST(PlainFacesTest, LookPickerSavesOnlyAChangeAndPreviewsEveryPick) {
    LookGuard look(MascotMode::vetra);
    QList<MascotMode> saved;
    ThemeController::shared().saveMascot = [&](MascotMode m) { saved.append(m); };
    ShellRequests shell;
    QList<PillPreview::Setting> previews;
    QObject::connect(&shell, &ShellRequests::previewWanted, &shell, [&](PillPreview::Setting s) { previews << s; });
    MascotSeg seg(&shell);
    seg.pick(QStringLiteral("vetra"));
    EXPECT_TRUE(saved.isEmpty());
    seg.pick(QStringLiteral("professional"));
    EXPECT_EQ(saved, QList<MascotMode>{MascotMode::professional});
    EXPECT_EQ(previews, (QList<PillPreview::Setting>{PillPreview::Setting::look, PillPreview::Setting::look}));
    EXPECT_EQ(ThemeController::shared().mascot(), MascotMode::professional);
    EXPECT_EQ(seg.pills()->selection(), QStringLiteral("professional"));
    ThemeController::shared().saveMascot = [](MascotMode) {};
}

} // namespace
} // namespace vetra
