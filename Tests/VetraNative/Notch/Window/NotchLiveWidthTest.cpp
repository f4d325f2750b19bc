// The pill's width chosen on the setup window's notch page changes the pill on the screen at
// once, with no new window: the black span across the pill grows from compact to wide.
#include "OnScreenNotch.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestStore.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/NotchLive.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNotchPage.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// The width of the dark run through the pill's middle row, on the screen.
int darkSpan(const QImage& shot, int y, int around) {
    int left = around, right = around;
    while (left > 0 && shot.pixelColor(left - 1, y).lightness() < 60) --left;
    while (right < shot.width() - 1 && shot.pixelColor(right + 1, y).lightness() < 60) ++right;
    return right - left + 1;
}

QList<LiveSession> busyAgents(int count) {
    QList<LiveSession> list;
    for (int i = 0; i < count; ++i) {
        LiveSession s;
        s.id = QStringLiteral("agent-%1").arg(i);
        s.activity = LiveActivity::thinking;
        s.color = SessionColors::all()[i % SessionColors::all().size()];
        list << s;
    }
    return list;
}

} // namespace

TEST(NotchLiveWidth, TheNotchPageWidensThePillOnScreen) {
    test::ScopedTestStore data;
    // A white window under the pill, so the pill's black stands out.
    test::WhiteBelow below;
    ASSERT_TRUE(waitFor([&] { return below.windowHandle()->isExposed(); }));
    AppSettings(VetraStore::shared()).setPillWidth(PillWidth::compact);
    test::OnScreenNotch n;
    n.island->setWidth(PillWidth::compact);
    n.island->setSessions(busyAgents(4));
    NotchLive::install(n.island, n.c.get());
    ASSERT_TRUE(waitFor([&] { return n.panel->windowHandle()->isExposed() && !n.island->isMoving(); }));
    test::turnTheLoop();

    const auto measure = [&] {
        const QImage shot = n.screen->grabWindow(0).toImage();
        const QPoint origin = n.panel->geometry().topLeft();
        const Shape pill = n.panel->outline();
        return std::pair(shot, darkSpan(shot, origin.y() + int(pill.height / 2), origin.x() + int(pill.mid())));
    };
    const auto [before, compact] = measure();

    SetupModel setup;
    NotchPage page(setup);
    page.change([](NotchPageState& s) { s.width = PillWidth::wide; });
    EXPECT_EQ(n.island->widthCap(), PillWidth::wide);
    // The pill morphs to its new rest with the skin's motion, then settles.
    ASSERT_TRUE(waitFor([&] { return !n.island->isMoving(); }));
    test::turnTheLoop();
    const auto [after, wide] = measure();
    EXPECT_GT(wide, compact + 20) << "compact " << compact << ", wide " << wide;
    EXPECT_EQ(AppSettings(VetraStore::shared()).pillWidth(), PillWidth::wide);

    const QString shots = qEnvironmentVariable("VETRA_SETUP_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        const QRect top(0, 0, n.screen->geometry().width(), 80);
        before.copy(top).save(shots + QStringLiteral("/pill-width-compact.png"));
        after.copy(top).save(shots + QStringLiteral("/pill-width-wide.png"));
    }
    NotchLive::install(nullptr, nullptr);
}
