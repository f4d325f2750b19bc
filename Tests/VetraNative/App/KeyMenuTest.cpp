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

// The menu's API line shows the address sync uses, from the environment before the setting
// saved on the data page, every trailing slash dropped; "off" when neither names a server sync
// would talk to.
TEST(AppDelegate, ApiLineShowsTheSyncServer) {
    struct Case {
        const char* env;
        const char* setting;
        const char* shown;
    };
    const Case cases[] = {
        {nullptr, nullptr, "off"},
        {"  ", nullptr, "off"},
        {"https://sync.example/", nullptr, "https://sync.example"},
        {"https://sync.example//", nullptr, "https://sync.example"},
        {"http://127.0.0.1:8080", nullptr, "http://127.0.0.1:8080"},
        // Plain http to another machine would carry the tasks in the clear: sync refuses it.
        {"http://sync.example", nullptr, "off"},
        // A password in the address is never shown, since sync takes no such address.
        {"https://me:secret@sync.example", nullptr, "off"},
        {nullptr, "https://saved.example/", "https://saved.example"},
        {"  ", "https://saved.example", "https://saved.example"},
        {"https://env.example", "https://saved.example", "https://env.example"},
        {nullptr, " ", "off"},
    };
    vetra::test::ScopedTestStore store;
    for (const Case& c : cases) {
        vetra::test::ScopedEnv env("VETRA_API_URL", c.env ? std::optional<QByteArray>(c.env) : std::nullopt);
        Env::resetForTesting();
        VetraStore::shared().write(
            {{SyncService::settingKey(), c.setting ? JSONValue(QString::fromUtf8(c.setting)) : JSONValue()}});
        EXPECT_EQ(AppDelegate::apiURL(), QString::fromUtf8(c.shown))
            << (c.env ? c.env : "(unset)") << " / " << (c.setting ? c.setting : "(unset)");
    }
    Env::resetForTesting();
}
