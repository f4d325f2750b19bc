#include "IslandFixture.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

using K = IslandLive::Kind;

class IslandLiveLineTest : public IslandFixture {
protected:
    static LiveLine line(K kind, const QString& text, double progress = 0, double rate = 0) {
        LiveLine l;
        l.kind = kind;
        l.text = text;
        l.progress = progress;
        l.rate = rate;
        return l;
    }
    std::vector<const Layer*> cells() const {
        std::vector<const Layer*> out;
        for (const LayerPtr& c : view->liveLine().cells())
            out.push_back(c.get());
        return out;
    }
    static std::shared_ptr<const BasicAnimation> basic(const LayerPtr& layer, const QString& key) {
        return std::dynamic_pointer_cast<const BasicAnimation>(layer->animation(key));
    }
};

TEST_F(IslandLiveLineTest, OnlyChangedDigitsRollAndALongerTextGrowsAtTheFront) {
    struct Case {
        K kind;
        QString from, to;
        QList<int> rolled; // cells of the new text that are new layers
        bool down;
    } cases[] = {
        {K::timer, "4:12", "4:11", {3}, true},
        {K::stopwatch, "0:59", "1:00", {0, 2, 3}, false},
        {K::stopwatch, "9:59", "10:00", {0, 1, 3, 4}, false},
    };
    for (const Case& c : cases) {
        view->setLive(line(c.kind, c.from));
        land();
        const std::vector<const Layer*> before = cells();
        ASSERT_EQ(before.size(), size_t(c.from.size()));
        view->setLive(line(c.kind, c.to));
        const std::vector<const Layer*> after = cells();
        ASSERT_EQ(after.size(), size_t(c.to.size())) << c.to.toStdString();
        const qsizetype shift = c.to.size() - c.from.size();
        for (qsizetype i = 0; i < c.to.size(); ++i) {
            const bool fresh = c.rolled.contains(int(i));
            const bool same = i - shift >= 0 && after[size_t(i)] == before[size_t(i - shift)];
            EXPECT_EQ(same, !fresh) << c.to.toStdString() << " cell " << i;
            if (!fresh) continue;
            const auto roll = std::dynamic_pointer_cast<const BasicAnimation>(view->liveLine().cells()[size_t(i)]->animation("roll"));
            ASSERT_TRUE(roll) << c.to.toStdString() << " cell " << i;
            const double y = view->liveLine().cells()[size_t(i)]->position().y();
            EXPECT_EQ(layervalue::toDouble(roll->fromValue), c.down ? y + 13.5 : y - 13.5) << "y grows upwards";
        }
        view->setLive(std::nullopt);
        land();
    }
}

TEST_F(IslandLiveLineTest, TheRingRunsFromTheReportedProgressAndKeepsRunningWhenItAgrees) {
    struct Case {
        double progress, rate;
        double duration;
        double repeat;
        double offset;
    } cases[] = {
        {0.5, -0.01, 50, 0, 0},
        {0, -0.01, 0.05, 0, 0},
        {0.25, 0.1, 10, Animation::repeatForever, 2.5},
    };
    for (const Case& c : cases) {
        view->setLive(line(K::timer, "4:12", c.progress, c.rate));
        const auto run = basic(view->liveLine().arc(), "run");
        ASSERT_TRUE(run);
        EXPECT_NEAR(run->duration, c.duration, 1e-9);
        EXPECT_EQ(run->repeatCount, c.repeat);
        EXPECT_NEAR(run->timeOffset, c.offset, 1e-9);
        view->setLive(std::nullopt);
        land();
    }
    view->setLive(line(K::timer, "0:50", 0.5, -0.01));
    const auto run = view->liveLine().arc()->animation("run");
    step(1);
    view->setLive(line(K::timer, "0:49", 0.49, -0.01));
    EXPECT_EQ(view->liveLine().arc()->animation("run"), run) << "a second later the running ring agrees";
    view->setLive(line(K::timer, "0:49", 0.40, -0.01));
    EXPECT_NE(view->liveLine().arc()->animation("run"), run) << "a jump restarts it";
    view->setLive(line(K::timer, "0:49", 0.40, 0));
    EXPECT_FALSE(view->liveLine().arc()->animation("run"));
    EXPECT_EQ(view->liveLine().arc()->strokeEnd(), 0.40);
}

TEST_F(IslandLiveLineTest, ACountdownThatRingsFlourishesOnceAndKeepsOnePulse) {
    view->setLive(line(K::timer, "0:01", 0.01, -0.01));
    land();
    view->setLive(line(K::ringing, "0:00", 0));
    EXPECT_TRUE(view->liveLine().arc()->animation("fill"));
    EXPECT_TRUE(view->liveLine().flash()->animation("flash"));
    EXPECT_TRUE(view->liveLine().ringBox()->animation("land"));
    const auto pulse = view->liveLine().arc()->animation("pulse");
    ASSERT_TRUE(pulse);
    EXPECT_EQ(view->liveLine().arc()->strokeColor(), Theme::ns("pink", ThemeName::dark));
    EXPECT_EQ(view->liveLine().track()->strokeColor().alphaF(), 0.2f);
    view->setLive(line(K::ringing, "now", 0));
    EXPECT_EQ(view->liveLine().arc()->animation("pulse"), pulse);
    view->setLive(line(K::call, "12:00", 0));
    EXPECT_FALSE(view->liveLine().arc()->animation("pulse"));
    EXPECT_EQ(view->liveLine().cells().size(), 1u) << "a call's text is one cell";
}

TEST_F(IslandLiveLineTest, ACallShowsItsIconAndMicrophoneInsteadOfTheRing) {
    LiveLine call = line(K::call, "12:03");
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::green);
    call.icon = std::make_shared<const QImage>(icon);
    call.mic = true;
    view->setLive(call);
    EXPECT_FALSE(view->liveLine().icon()->hidden());
    EXPECT_FALSE(view->liveLine().dot()->hidden());
    EXPECT_TRUE(view->liveLine().arc()->hidden());
    EXPECT_TRUE(view->liveLine().track()->hidden());
    call.icon.reset();
    call.mic = false;
    view->setLive(call);
    EXPECT_TRUE(view->liveLine().icon()->hidden());
    EXPECT_TRUE(view->liveLine().dot()->hidden());
    EXPECT_FALSE(view->liveLine().arc()->hidden());
    EXPECT_EQ(view->liveLine().arc()->strokeColor(), Theme::ns("blue", ThemeName::dark));
}

TEST_F(IslandLiveLineTest, TheLineWidensTheWingAndGoesWithAShrink) {
    const double before = view->geometry().rest.width();
    view->setLive(line(K::timer, "12:34:56", 0.4, -0.01));
    land();
    EXPECT_EQ(view->liveLine().layer()->opacity(), 1);
    EXPECT_GT(view->liveLine().wingW(), 60);
    EXPECT_GT(view->geometry().rest.width(), before);
    const QRectF frame = view->liveLine().layer()->frame();
    EXPECT_GE(frame.left(), view->geometry().rest.left);
    EXPECT_LE(frame.right(), view->geometry().rest.right);
    step(1); // the entry has played
    const QImage shot = view->renderToImage(2);
    int lit = 0;
    for (int x = int(frame.left() * 2); x < int(frame.right() * 2); ++x)
        lit += shot.pixelColor(x, int(view->geometry().pill.height)).lightness() > 120;
    EXPECT_GT(lit, 4) << "the ring and the digits draw on the black pill";

    const auto cellsBefore = cells();
    view->setLive(line(K::timer, "12:34:56", 0.4, -0.01));
    EXPECT_EQ(cells(), cellsBefore) << "the same line changes nothing";
    view->setLive(std::nullopt);
    EXPECT_EQ(view->liveLine().layer()->opacity(), 0);
    EXPECT_TRUE(view->liveLine().layer()->animation("leave"));
    EXPECT_FALSE(view->liveLine().arc()->animation("run"));
    land();
    EXPECT_EQ(view->liveLine().wingW(), 60);
    EXPECT_EQ(view->geometry().rest.width(), before);
}

TEST_F(IslandLiveLineTest, AThemeChangeRecoloursTheRing) {
    view->setLive(line(K::timer, "4:12"));
    EXPECT_EQ(view->liveLine().arc()->strokeColor(), Theme::ns("ink-amber", ThemeName::dark));
    const ThemeStyle was = Theme::style();
    Theme::setStyle(ThemeStyle::mono);
    view->themeChanged();
    const QColor mono = Theme::ns("ink-amber", ThemeName::dark);
    Theme::setStyle(was);
    EXPECT_EQ(view->liveLine().arc()->strokeColor(), mono);
    QColor faint = mono;
    faint.setAlphaF(0.2f);
    EXPECT_EQ(view->liveLine().track()->strokeColor(), faint);
}

} // namespace
} // namespace vetra
