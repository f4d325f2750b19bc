#include "VetraNative/Setup/FlowScreens.h"

#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Panel/Kit/SetupKit.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vetra;

// The welcome runs before the shortcuts start: its keys step names the key the desktop would
// really take, never a refused one as the key that opens the panel.
TEST(FlowKeys, NamesTheKeyThatIsRegisteredOrNone) {
    // A store of the case's own, in a temporary folder: never the user's.
    test::ScopedTestStore store;
    ASSERT_TRUE(VetraStore::shared().file().startsWith(QDir::tempPath())) << VetraStore::shared().file().toStdString();
    struct Case {
        const char* name;
        QString stored; // the toggle's stored key; empty: the defaults
        QString shown;
    };
    const Case cases[] = {
        {"the default", QString(), QStringLiteral("Control+Shift+Space")},
        {"a key the desktop keeps", QStringLiteral("Alt+Space"), QStringLiteral("None")},
        {"switched off", QStringLiteral("-"), QStringLiteral("Off")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = Shortcuts::defaultConfig();
        if (c.stored == u"-") config[ShortcutId::toggle] = QString();
        else if (!c.stored.isEmpty()) config[ShortcutId::toggle] = c.stored;
        AppSettings(VetraStore::shared()).setShortcuts(Shortcuts::configJSON(config));
        FlowKeys keys;
        const auto pills = keys.findChildren<TagPill*>();
        ASSERT_EQ(pills.size(), 4); // toggle, clipboard, dictate, agents
        EXPECT_EQ(pills[0]->text(), c.shown);
        EXPECT_EQ(pills[3]->text(), QStringLiteral("Control+Shift+A"));
    }
}
