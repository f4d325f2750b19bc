// Work held back for the process's first frame: it runs only after a window has painted, on
// a later turn than the paint, and never for a context that has gone.
#include "VetraNative/Support/FirstFrame.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QWidget>

#include <memory>

using namespace vetra;

namespace {

// A window that notes whether the held work had already run when it painted.
class Window final : public QWidget {
public:
    explicit Window(const bool& ran) : ran_(ran) { resize(40, 40); }
    int paints = 0;
    bool ranBeforePaint = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::black);
        if (paints++ == 0) ranBeforePaint = ran_;
    }

private:
    const bool& ran_;
};

class FirstFrameTest : public ::testing::Test {
protected:
    void SetUp() override { FirstFrame::resetForTesting(); }
    void TearDown() override { FirstFrame::resetForTesting(); }
};

} // namespace

TEST_F(FirstFrameTest, WorkWaitsForTheFirstPaintAndRunsOnALaterTurn) {
    bool ran = false;
    QObject context;
    FirstFrame::after(&context, [&ran] { ran = true; });
    Window window(ran);
    test::turnTheLoop();
    EXPECT_FALSE(ran) << "ran before any window painted";
    EXPECT_FALSE(FirstFrame::shown());
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return ran; }));
    EXPECT_GE(window.paints, 1);
    EXPECT_FALSE(window.ranBeforePaint) << "ran before the first frame was drawn";
    EXPECT_TRUE(FirstFrame::shown());
}

TEST_F(FirstFrameTest, AfterTheFrameWorkRunsOnTheNextTurnNotInTheCall) {
    bool first = false;
    QObject context;
    FirstFrame::after(&context, [&first] { first = true; });
    Window window(first);
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return first; }));
    bool second = false;
    FirstFrame::after(&context, [&second] { second = true; });
    EXPECT_FALSE(second) << "ran inside the call";
    EXPECT_TRUE(test::waitFor([&] { return second; }));
}

TEST_F(FirstFrameTest, WorkWhoseContextWentIsDropped) {
    bool gone = false, kept = false;
    auto context = std::make_unique<QObject>();
    QObject stays;
    FirstFrame::after(context.get(), [&gone] { gone = true; });
    FirstFrame::after(&stays, [&kept] { kept = true; });
    context.reset();
    Window window(kept);
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return kept; }));
    test::turnTheLoop();
    EXPECT_FALSE(gone);
}

TEST_F(FirstFrameTest, WithNoWindowTheWorkStillRunsAfterTheFallback) {
    bool ran = false;
    QObject context;
    FirstFrame::after(&context, [&ran] { ran = true; });
    test::turnTheLoop();
    EXPECT_FALSE(ran) << "ran at once, with a frame still to come";
    EXPECT_TRUE(test::waitFor([&] { return ran; }));
}
