// The machine facts the setup rows and the capability report read, against what the other
// features of the app show for the same thing.
#include "VetraNative/Setup/SetupFacts.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Shell/LoginItem.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

enum class Entry { none, enabled, switchedOff };

struct LoginCase {
    const char* name;
    std::optional<bool> wish; // what the user chose in the menu, if ever
    Entry entry;              // the autostart entry the desktop has
    bool on;
};

void putEntry(const test::TempDir& home, Entry entry) {
    if (entry == Entry::none) return;
    QByteArray text = LoginItem::entryText(QStringLiteral("/usr/bin/pindle"));
    if (entry == Entry::switchedOff) text += "X-GNOME-Autostart-enabled=false\n";
    home.write(QStringLiteral("config/autostart/") + LoginItem::entryFileName(), text);
}

} // namespace

// The report says the app opens at login exactly when the tray menu's "Open at login" is on:
// the user's choice when there is one, else the desktop's own autostart entry.
TEST(SetupFacts, OpeningAtLoginIsWhatTheMenuShows) {
    const LoginCase cases[] = {
        {"never chosen, no entry", std::nullopt, Entry::none, false},
        {"never chosen, the desktop starts it", std::nullopt, Entry::enabled, true},
        {"never chosen, the entry switched off", std::nullopt, Entry::switchedOff, false},
        {"chosen on", true, Entry::enabled, true},
        {"chosen off, an entry left behind", false, Entry::enabled, false},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        VetraStore store(home.file(QStringLiteral("data")));
        if (c.wish) store.write({{QStringLiteral("loginItem"), JSONValue(*c.wish)}});
        putEntry(home, c.entry);
        const LoginItem::Place place{home.file(QStringLiteral("config/autostart")), QStringLiteral("/usr/bin/pindle")};
        EXPECT_EQ(SetupFacts::loginItem(store, place), c.on);
        EXPECT_EQ(SetupFacts::loginItem(store, place), LoginItem::isOn(store, place));
    }
}

// The gathered facts read the app's store and the user's own autostart folder.
TEST(SetupFacts, TheGatheredFactsReadTheUsersAutostartFolder) {
    test::TempDir home;
    test::ScopedTestStore store;
    test::ScopedEnv config("XDG_CONFIG_HOME", home.file(QStringLiteral("config")).toUtf8());
    Env::resetForTesting();
    EXPECT_FALSE(SetupFacts::collect({}).loginItem);
    putEntry(home, Entry::enabled);
    EXPECT_TRUE(SetupFacts::collect({}).loginItem);
    store.store().write({{QStringLiteral("loginItem"), JSONValue(false)}});
    EXPECT_FALSE(SetupFacts::collect({}).loginItem);
    Env::resetForTesting();
}
