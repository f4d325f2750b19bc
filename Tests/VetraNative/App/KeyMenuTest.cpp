#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/KeyMenu.h"

#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"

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
