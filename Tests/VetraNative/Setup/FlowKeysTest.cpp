#include "VetraNative/Setup/FlowScreens.h"

#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Setup/SetupModel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>

using namespace vetra;

namespace {
// The key caps of each row, in the order the step shows them.
QStringList keysShown(const QWidget& step) {
    QStringList keys;
    for (const ShortcutId id : FlowKeys::shown()) {
        auto* row = step.findChild<QWidget*>(QStringLiteral("shortcut-") + rawValue(id));
        auto* caps = row ? row->findChild<QAbstractButton*>(QStringLiteral("keys")) : nullptr;
        keys << (caps ? caps->text() : QStringLiteral("<no row>"));
    }
    return keys;
}
} // namespace

// The welcome runs before the shortcuts start: its keys step names the key the desktop would
// really take, never a refused one as the key that opens the panel, and says why.
TEST(FlowKeys, NamesTheKeyThatIsRegisteredOrNone) {
    // A store of the case's own, in a temporary folder: never the user's.
    test::ScopedTestStore store;
    ASSERT_TRUE(VetraStore::shared().file().startsWith(QDir::tempPath())) << VetraStore::shared().file().toStdString();
    struct Case {
        const char* name;
        QString stored; // the toggle's stored key; empty: the defaults
        QString shown;
        bool why;
    };
    const Case cases[] = {
        {"the default", QString(), QStringLiteral("Ctrl+Alt+Space"), false},
        {"a key the desktop keeps", QStringLiteral("Alt+Space"), QStringLiteral("None"), true},
        {"switched off", QStringLiteral("-"), QStringLiteral("Off"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = Shortcuts::defaultConfig();
        if (c.stored == u"-") config[ShortcutId::toggle] = QString();
        else if (!c.stored.isEmpty()) config[ShortcutId::toggle] = c.stored;
        AppSettings(VetraStore::shared()).setShortcuts(Shortcuts::configJSON(config));
        SetupModel m;
        FlowKeys keys(m);
        EXPECT_EQ(keysShown(keys), (QStringList{c.shown, QStringLiteral("Ctrl+Alt+C"), QStringLiteral("Ctrl+Alt+M"),
                                                QStringLiteral("Ctrl+Alt+G")}));
        // A refused key is named with the desktop's reason, under its row.
        auto* toggle = keys.findChild<QWidget*>(QStringLiteral("shortcut-toggle"));
        ASSERT_TRUE(toggle);
        auto* note = toggle->findChild<QWidget*>(QStringLiteral("badNote"));
        EXPECT_EQ(note != nullptr, c.why);
        if (note) {
            EXPECT_EQ(note->property("text").toString(),
                      QStringLiteral("Alt+Space: ") + *Shortcuts::desktopBinding(QStringLiteral("Alt+Space")));
        }
    }
}
