// The parts the app opens on first use: each module this build made opens with its entry, and
// a missing module or entry gives no entry but the reason, for the log.
#include "VetraNative/Home/HubModule.h"
#include "VetraNative/Platform/LocationModule.h"
#include "VetraNative/Support/OnUseModule.h"
#include "VetraNative/Voice/SpeechModule.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace vetra;

TEST(OnUseModule, EachModuleOfTheAppOpensWithItsEntry) {
    struct Case {
        const char* module;
        const char* entry;
    };
    const Case cases[] = {
        {hubModule, hubSocketEntry},
        {locationModule, positionFinderEntry},
        {speechModule, speechModuleEntry},
    };
    for (const Case& c : cases) {
        QString problem;
        void* entry = OnUseModule::entry<void>(c.module, c.entry, &problem);
        EXPECT_NE(entry, nullptr) << c.module << ": " << qPrintable(problem);
        EXPECT_TRUE(problem.isEmpty()) << c.module;
        // Asked again, the same entry of the one opened copy.
        EXPECT_EQ(OnUseModule::entry<void>(c.module, c.entry), entry) << c.module;
    }
}

TEST(OnUseModule, AMissingModuleOrEntryGivesNoEntryButTheReason) {
    struct Case {
        const char* module;
        const char* entry;
        QString reason; // what the problem must say
    };
    const Case cases[] = {
        {"not-there", "vetra_make_anything", QStringLiteral("pindle-not-there.so is in none of")},
        {speechModule, "vetra_no_such_entry", QStringLiteral("has no vetra_no_such_entry")},
    };
    for (const Case& c : cases) {
        QString problem;
        EXPECT_EQ(OnUseModule::entry<void>(c.module, c.entry, &problem), nullptr) << c.module;
        EXPECT_TRUE(problem.contains(c.reason)) << c.module << ": " << qPrintable(problem);
    }
    // The module whose entry was missing still gives the entry it has.
    EXPECT_NE(OnUseModule::entry<void>(speechModule, speechModuleEntry), nullptr);
}

TEST(OnUseModule, ModulesAreLookedForBesideTheProgramAndUnderItsPrefix) {
    const QStringList folders = OnUseModule::folders();
    const QString program = QCoreApplication::applicationDirPath();
    ASSERT_GE(folders.size(), 3);
    // The test programs' own folder of the build's modules comes first.
    EXPECT_EQ(folders.first(), QStringLiteral(VETRA_MODULE_DIR));
    EXPECT_EQ(folders.at(folders.size() - 2), program);
    EXPECT_TRUE(folders.last().startsWith(QDir::cleanPath(program + QStringLiteral("/.."))));
    EXPECT_TRUE(folders.last().endsWith(QStringLiteral("/pindle"))) << qPrintable(folders.last());
}
