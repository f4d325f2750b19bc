#include "VetraNative/Platform/FontConfigStart.h"
#include "VetraNative/Theme/Theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace vetra;

namespace {

// A load that holds its worker until the test lets it go, so a wait that does not wait
// returns before the load is done.
struct HeldLoad {
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::atomic<QThread*> ranOn{nullptr};
    std::function<void()> load() {
        return [this] {
            ranOn = QThread::currentThread();
            while (!go) QThread::yieldCurrentThread();
            // Work after the release, as the real load reads many files.
            volatile double sink = 0;
            for (int i = 0; i < 20'000'000; ++i) sink = sink + i;
            done = true;
        };
    }
};

class FontConfigStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        FontConfigStart::resetForTesting();
        Theme::resetForTesting();
    }
    void TearDown() override {
        FontConfigStart::resetForTesting();
        Theme::resetForTesting();
    }
};

} // namespace

TEST_F(FontConfigStartTest, TheLoadRunsOnAWorkerAndAwaitWaitsForIt) {
    HeldLoad held;
    FontConfigStart::beginWith(held.load());
    EXPECT_TRUE(FontConfigStart::pending());
    held.go = true;
    FontConfigStart::await();
    EXPECT_TRUE(held.done);
    EXPECT_NE(held.ranOn.load(), nullptr);
    EXPECT_NE(held.ranOn.load(), QThread::currentThread());
    EXPECT_FALSE(FontConfigStart::pending());
}

TEST_F(FontConfigStartTest, OnlyTheFirstBeginLoadsAndAwaitWithoutOneReturns) {
    FontConfigStart::await();
    EXPECT_FALSE(FontConfigStart::pending());
    HeldLoad first, second;
    first.go = second.go = true;
    FontConfigStart::beginWith(first.load());
    FontConfigStart::await();
    FontConfigStart::beginWith(second.load());
    EXPECT_FALSE(FontConfigStart::pending());
    FontConfigStart::await();
    EXPECT_TRUE(first.done);
    EXPECT_EQ(second.ranOn.load(), nullptr);
}

TEST_F(FontConfigStartTest, RegistrationWaitsForTheLoadAndTextTakesTheBundledFace) {
    HeldLoad held;
    FontConfigStart::beginWith(held.load());
    held.go = true;
    EXPECT_EQ(Theme::registerFonts(), 8) << "Geist and Geist Mono, four weights each";
    EXPECT_TRUE(held.done);
    EXPECT_FALSE(FontConfigStart::pending());
    EXPECT_EQ(QFontInfo(Theme::font(Theme::Face::text, 13, 400)).family(), QStringLiteral("Geist"));
}

TEST_F(FontConfigStartTest, TheWorkerRegistersTheBundledFontsAndTheRegistrationOnlyWaitsForIt) {
    // A case run before in this process may have registered the faces.
    QFontDatabase::removeAllApplicationFonts();
    const auto geist = [] { return QFontDatabase::families().contains(QStringLiteral("Geist")); };
    ASSERT_FALSE(geist());
    Theme::beginRegisteringFonts();
    EXPECT_TRUE(FontConfigStart::pending());
    // Waiting for the worker alone: the faces are in the database without the main thread
    // adding any.
    FontConfigStart::await();
    EXPECT_TRUE(geist());
    const int registered = Theme::registerFonts();
    EXPECT_EQ(registered, 8);
    // Each file was added once: the next font added takes the id after the worker's last.
    const int probe = QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/") +
                                                         QDir(QStringLiteral(":/Fonts")).entryList(QDir::Files).first());
    EXPECT_EQ(probe, registered);
    QFontDatabase::removeApplicationFont(probe);
    EXPECT_EQ(QFontInfo(Theme::font(Theme::Face::text, 13, 400)).family(), QStringLiteral("Geist"));
}

// A run draws its skin's bundled faces; another skin's (Literata and IBM Plex Mono for e-ink)
// register with the first font asked of them, once, and text then takes them.
TEST_F(FontConfigStartTest, AnotherSkinsFacesRegisterWithTheFirstFontAskedOfThem) {
    QFontDatabase::removeAllApplicationFonts();
    const auto has = [](const char* family) { return QFontDatabase::families().contains(QString::fromLatin1(family)); };
    ASSERT_EQ(Theme::registerFonts(), 8);
    EXPECT_TRUE(has("Geist"));
    EXPECT_TRUE(has("Geist Mono"));
    EXPECT_FALSE(has("Literata")) << "registered for a skin the run does not draw";
    EXPECT_FALSE(has("IBM Plex Mono"));

    EXPECT_EQ(QFontInfo(Theme::font(Theme::Face::text, 13, 400, Skin::eink)).family(), QStringLiteral("Literata"));
    EXPECT_TRUE(has("Literata"));
    EXPECT_FALSE(has("IBM Plex Mono")) << "only the family asked for";
    EXPECT_EQ(QFontInfo(Theme::font(Theme::Face::mono, 13, 500, Skin::eink)).family(), QStringLiteral("IBM Plex Mono"));
    // Literata's two files and IBM Plex Mono's three, each added once: the next font added takes
    // the id after them.
    Theme::font(Theme::Face::text, 20, 700, Skin::eink);
    const int probe = QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/Geist-Regular.ttf"));
    EXPECT_EQ(probe, 8 + 2 + 3);
    QFontDatabase::removeApplicationFont(probe);
}
