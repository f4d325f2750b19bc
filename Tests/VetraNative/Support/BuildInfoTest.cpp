// The running copy's version and build number, and the release notes the build brings.
#include "VetraNative/Support/BuildInfo.h"

#include "VetraCore/Notch/FirstRun.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/NotchCards.h"
#include "VetraNative/Notch/NotchCardView.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

using namespace vetra;

TEST(BuildInfo, ABuildNumberReadsAsASignedDecimalOrZero) {
    const std::pair<const char*, qint64> cases[] = {
        {"5", 5},
        {"+7", 7},
        {"-2", -2},
        {"0012", 12},
        {"", 0},
        {"abc", 0},
        {"5a", 0},
        {"1.5", 0},
        {" 5", 0},
        {"0x10", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(BuildInfo::parseBuild(QString::fromUtf8(text)), want) << text;
}

TEST(BuildInfo, TheAppCarriesAVersionAndABuildNoOlderThanItsNotes) {
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(BuildInfo::version()).hasMatch())
        << BuildInfo::version().toStdString();
    EXPECT_EQ(NotchCardView::appVersion(), BuildInfo::version());
    const qint64 build = BuildInfo::build();
    EXPECT_EQ(NotchCards::currentBuild(), build);
    ASSERT_FALSE(WhatsNew::bundled().isEmpty());
    // A build older than a note it ships could never show that note.
    for (const WhatsNew& note : WhatsNew::bundled())
        EXPECT_LE(note.build, build) << note.version.toStdString();
}

TEST(BuildInfo, AnUpdateToThisBuildShowsTheNewerNotesOnce) {
    const QList<WhatsNew>& notes = WhatsNew::bundled();
    const qint64 build = BuildInfo::build();
    qint64 oldest = build;
    for (const WhatsNew& note : notes)
        oldest = std::min(oldest, note.build);
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings settings(store);
    settings.setFirstRunSeen(true);
    settings.setTourSeen(true);
    settings.setUpdatesAsked(true);
    // Updated from the build of the oldest note: the notes above it show, newest first.
    settings.setWhatsNewBuild(oldest);
    const FirstRun::Launch first = FirstRun::launch(settings, build, true, false, false, notes);
    EXPECT_EQ(first.queue, QList<FirstRun::Card>{FirstRun::Card::whatsNew});
    ASSERT_FALSE(first.notes.isEmpty());
    EXPECT_EQ(first.notes.first().build, notes.first().build);
    for (const WhatsNew& n : first.notes)
        EXPECT_GT(n.build, oldest);
    EXPECT_EQ(settings.whatsNewBuild(), build);
    // The same build started again: nothing new.
    const FirstRun::Launch again = FirstRun::launch(settings, build, true, false, false, notes);
    EXPECT_TRUE(again.queue.isEmpty());
    EXPECT_TRUE(again.notes.isEmpty());
}
