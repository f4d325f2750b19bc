#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/KeyMenu.h"

#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Sync/SyncService.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace vetra;

TEST(KeyMenu, TwoMenusWithTheirKeys) {
    const auto menus = KeyMenu::build();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0].title, QStringLiteral("Pindle"));
    EXPECT_EQ(menus[0].items[0].title, QStringLiteral("Quit Pindle"));
    EXPECT_EQ(menus[0].items[0].key, QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(menus[1].title, QStringLiteral("Edit"));
    QStringList edit;
    for (const auto& item : menus[1].items) edit << item.title;
    EXPECT_EQ(edit, (QStringList{"Cut", "Copy", "Paste", "Select All"}));
    QObject owner;
    EXPECT_EQ(KeyMenu::actions(&owner).size(), 6);
}

TEST(AppDelegate, ApiLineFollowsTheSyncServer) {
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "off"}, {"  ", "off"}, {"https://sync.example/", "https://sync.example"},
        {"https://sync.example//", "https://sync.example/"}, {"http://h:1", "http://h:1"}};
    for (const auto& [value, shown] : cases) {
        vetra::test::ScopedEnv env("VETRA_API_URL", value ? std::optional<QByteArray>(value) : std::nullopt);
        Env::resetForTesting();
        EXPECT_EQ(AppDelegate::apiURL(), QString::fromUtf8(shown)) << (value ? value : "(unset)");
    }
    Env::resetForTesting();
}

// The address saved on the data page shows too; the environment's, when given, wins, as it
// does for the sync itself.
TEST(AppDelegate, ApiLineShowsTheSavedSyncServer) {
    struct Case {
        const char* env;
        const char* setting;
        const char* shown;
    };
    const Case cases[] = {
        {nullptr, "https://saved.example/", "https://saved.example"},
        {"  ", "https://saved.example", "https://saved.example"},
        {"https://env.example", "https://saved.example", "https://env.example"},
        {nullptr, " ", "off"},
    };
    vetra::test::ScopedTestStore store;
    for (const Case& c : cases) {
        vetra::test::ScopedEnv env("VETRA_API_URL", c.env ? std::optional<QByteArray>(c.env) : std::nullopt);
        Env::resetForTesting();
        VetraStore::shared().write({{SyncService::settingKey(), JSONValue(QString::fromUtf8(c.setting))}});
        EXPECT_EQ(AppDelegate::apiURL(), QString::fromUtf8(c.shown)) << c.setting;
    }
    VetraStore::shared().write({{SyncService::settingKey(), JSONValue(QString())}});
    EXPECT_EQ(AppDelegate::apiURL(std::nullopt, std::nullopt), QStringLiteral("off"));
    Env::resetForTesting();
}
