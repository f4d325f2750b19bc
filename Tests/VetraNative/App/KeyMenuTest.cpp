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
