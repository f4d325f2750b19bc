#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Shortcuts/ClashTable.h"
#include "VetraCore/Support/JSONValue.h"

#include <gtest/gtest.h>

using namespace vetra;
namespace S = vetra::Shortcuts;

namespace {
std::string str(const std::optional<QString>& s) { return s ? s->toStdString() : "<none>"; }
} // namespace

TEST(Shortcuts, TableHoldsEightRowsInOrder) {
    ASSERT_EQ(S::specs().size(), 8);
    QStringList ids;
    for (const auto& s : S::specs()) ids << rawValue(s.id);
    EXPECT_EQ(ids.join(','), QStringLiteral("toggle,dictate,agents,reveal,clipboard,shelf,meeting,close"));
    EXPECT_TRUE(S::specOf(ShortcutId::close).whileOpen);
    EXPECT_EQ(S::specOf(ShortcutId::dictate).defaultAccelerator, QStringLiteral("Control+Alt+M"));
    EXPECT_EQ(parseShortcutId(QStringLiteral("meeting")), ShortcutId::meeting);
    EXPECT_EQ(parseShortcutId(QStringLiteral("Meeting")), std::nullopt);
}

TEST(Shortcuts, Normalise) {
    const std::pair<const char*, const char*> cases[] = {
        {"ctrl + shift + d", "Control+Shift+D"},
        {"Shift+Control+d", "Control+Shift+D"},
        {"control+ctrl+shift+D", "Control+Shift+D"},
        {"cmd+opt+k", "Alt+Command+K"},
        {"Control++", "Control+Plus"},
        {"Control+ ", "Control+Plus"},
        {"Control+ +", "Control+Plus"},
        {"+", nullptr},
        {"", nullptr},
        {"Control", nullptr},
        {"Control+Shift", nullptr},
        {"Control+A+B", nullptr},
        {"f24", "F24"},
        {"F25", nullptr},
        {"F21", "F21"},
        {"Control+enter", "Control+Return"},
        {"Control+\xC3\xA9", nullptr},
        {"super+esc", "Command+Escape"},
        {"\tAlt + space ", "Alt+Space"},
        {"Control+\\", "Control+\\"},
        {"Control+\nA", nullptr},
        // A key's name ends where the text does, not before a last line break.
        {"Control+A\n", nullptr},
        {"Control+F5\n", nullptr},
        {"F0", nullptr},
        {"F01", nullptr},
        {"Control+7", "Control+7"},
    };
    for (const auto& [in, out] : cases) {
        const auto got = S::normalizeAccelerator(QString::fromUtf8(in));
        if (out) EXPECT_EQ(str(got), out) << in;
        else EXPECT_EQ(got, std::nullopt) << in << " gave " << str(got);
    }
}

TEST(Shortcuts, Usability) {
    const QString needMod = QStringLiteral("Add Control, Alt or Super, or it would take that key from every app.");
    struct Case {
        const char* text;
        bool whileOpen;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {"Shift+1", false, needMod},
        {"Escape", false, needMod},
        {"F5", false, std::nullopt},
        {"Escape", true, std::nullopt},
        {"Alt+X", false, std::nullopt},
        {"nonsense", true, QStringLiteral("Not a key combination Pindle can use.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::acceleratorProblem(QString::fromUtf8(c.text), c.whileOpen), c.problem) << c.text;
}

TEST(Shortcuts, SystemClashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"alt+space", "Linux desktops open the window menu with this."},
        {"Alt+Tab", "This is the window switcher."},
        {"shift+alt+tab", "This is the window switcher."},
        {"Alt+F4", "This closes the window."},
        {"ctrl+alt+t", "Linux desktops open a terminal with this."},
        {"Control+Alt+F3", "This switches to a text console on Linux."},
        {"Control+Alt+F13", nullptr},
        {"super+l", "This locks the screen on many Linux desktops."},
        {"Control+Alt+Right", "Linux desktops move between workspaces with this."},
        {"Alt+F6", "Used by GNOME to switch windows, and by Xfce to stick the window."},
        {"Alt+J", "Apps open their menus with Alt and a key."},
        {"Command+K", "Linux desktops keep Super and a letter for their own shortcuts."},
        {"Shift+Command+K", nullptr},
        {"Command+,", nullptr},
        {"Alt+F5", "Used by GNOME to restore the window."},
        {"Alt+Shift+Space", nullptr},
        {"Alt+Shift+V", "Apps open their menus with Alt and a key."},
        {"cmd+shift+3", nullptr},
        {"Control+Command+Q", nullptr},
        {"Control+Up", "Many text editors move by a paragraph with this."},
        {"ctrl+left", "Text fields move the cursor by a word with this."},
        {"Control+Space", "Input methods such as IBus and Fcitx switch with this."},
        {"super+space", "Used by GNOME to switch the keyboard layout."},
        {"ctrl+shift+v",
         "Used by GNOME Terminal, Konsole, xfce4-terminal, LXTerminal, Tilix, kitty and Alacritty to paste."},
        {"Shift+Control+C",
         "Used by GNOME Terminal, Konsole, xfce4-terminal, LXTerminal, Tilix, kitty and Alacritty to copy."},
        {"Control+Shift+T",
         "Used by GNOME Terminal, Konsole, xfce4-terminal, LXTerminal and kitty to open a tab, and by Tilix to open a "
         "session."},
        {"Control+Shift+N",
         "Used by GNOME Terminal, Konsole, xfce4-terminal, LXTerminal, Tilix, kitty and Alacritty to open a window."},
        {"Control+Shift+W",
         "Used by GNOME Terminal, Konsole, xfce4-terminal and LXTerminal to close a tab, by Tilix to close a terminal, "
         "and by kitty to close a window."},
        {"Control+Shift+Q",
         "Used by GNOME Terminal, Konsole, xfce4-terminal and LXTerminal to close the window, by Tilix to close a "
         "session, and by kitty to close a tab."},
        // The keys the older defaults took from the terminals.
        {"Control+Shift+F",
         "Used by GNOME Terminal, Konsole, xfce4-terminal and Tilix to find text, by kitty to move a window, and by "
         "Alacritty to search."},
        {"Control+Shift+A",
         "Used by Konsole to watch a tab for activity, by xfce4-terminal and Tilix to select all, and by kitty to "
         "change the opacity."},
        {"Control+Shift+H",
         "Used by GNOME Terminal and Tilix to find the previous match, by Konsole to detach a split view, and by kitty "
         "to browse the scrollback."},
        {"Control+Shift+D", "Used by xfce4-terminal to bring back a closed tab."},
        {"Control+Shift+Space", "Used by Alacritty to enter its vi mode."},
        {"Control+Alt+V", "Used by KDE's clipboard (Klipper) to show the clipboard."},
        {"Control+Alt+R", "Used by Tilix to add a terminal to the right, and by KDE's clipboard (Klipper) to run a "
                          "clipboard action."},
        {"Control+Alt+S", "Used by Konsole to rename a tab."},
        {"Control+Alt+E", "Used by KDE's clipboard (Klipper) to edit the clipboard, and by LXQt to open the file "
                          "manager."},
        {"Control+Alt+F", "Used by Xfce to open the file manager."},
        {"Control+Alt+N", nullptr},
        {"not a key", nullptr},
    };
    for (const auto& [in, out] : cases) {
        const auto got = S::systemClash(QString::fromUtf8(in));
        if (out) EXPECT_EQ(str(got), out) << in;
        else EXPECT_EQ(got, std::nullopt) << in << " gave " << str(got);
    }
}

// The page warns about keys that clash; it never warns about its own defaults, nor offers a
// replacement that clashes itself.
TEST(Shortcuts, EveryDefaultAndReplacementPassesItsOwnCheck) {
    for (const ShortcutSpec& spec : S::specs()) {
        const QString keys = spec.defaultAccelerator;
        EXPECT_EQ(S::systemClash(keys), std::nullopt) << keys.toStdString() << " gave " << str(S::systemClash(keys));
        EXPECT_EQ(S::desktopBinding(keys), std::nullopt) << keys.toStdString();
        EXPECT_EQ(S::acceleratorProblem(keys, spec.whileOpen), std::nullopt) << keys.toStdString();
        EXPECT_EQ(S::alternative(spec.id, S::defaultConfig()), std::nullopt) << keys.toStdString();
    }
    for (auto it = S::alternatives().cbegin(); it != S::alternatives().cend(); ++it)
        EXPECT_EQ(S::systemClash(*it), std::nullopt) << it->toStdString() << " gave " << str(S::systemClash(*it));
}

TEST(Shortcuts, AlternativesAndHolders) {
    auto config = S::defaultConfig();
    EXPECT_EQ(S::alternative(ShortcutId::toggle, config), std::nullopt) << "the default clashes with nothing";
    config[ShortcutId::toggle] = QStringLiteral("Alt+Space"); // chosen by the user, clashing
    EXPECT_EQ(S::alternative(ShortcutId::toggle, config), QStringLiteral("Control+Alt+Space"));
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), std::nullopt) << "the default clashes with nothing";
    config[ShortcutId::clipboard] = QStringLiteral("Alt+Shift+V");
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), QStringLiteral("Control+Alt+C"));
    config[ShortcutId::clipboard] = QStringLiteral("Control+Shift+V"); // the terminals' paste
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), QStringLiteral("Control+Alt+C"));
    EXPECT_EQ(S::alternative(ShortcutId::agents, config), std::nullopt);
    config[ShortcutId::meeting] = QStringLiteral("ctrl+alt+c");
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), std::nullopt);
    config[ShortcutId::toggle] = QString();
    EXPECT_EQ(S::alternative(ShortcutId::toggle, config), std::nullopt);

    EXPECT_EQ(S::holder(QStringLiteral("control+alt+g"), std::nullopt, config), ShortcutId::agents);
    EXPECT_EQ(S::holder(QStringLiteral("control+alt+g"), ShortcutId::agents, config), std::nullopt);
    EXPECT_EQ(S::holder(QStringLiteral("Control+Alt+C"), std::nullopt, config), ShortcutId::meeting);
    EXPECT_EQ(S::holder(QStringLiteral("junk"), std::nullopt, config), std::nullopt);
}

TEST(Shortcuts, StoredConfig) {
    const auto stored = JSONValue::parse(QByteArray(
        R"({"toggle":"  ","agents":3,"shelf":"Hyper+Q","dictate":"ctrl+alt+d","bogus":"Control+X"})"));
    ASSERT_TRUE(stored);
    const auto config = S::normalizeConfig(stored);
    EXPECT_EQ(config.value(ShortcutId::toggle), QString());
    EXPECT_EQ(config.value(ShortcutId::agents), QStringLiteral("Control+Alt+G"));
    EXPECT_EQ(config.value(ShortcutId::shelf), QStringLiteral("Hyper+Q"));
    EXPECT_EQ(config.value(ShortcutId::dictate), QStringLiteral("Control+Alt+D"));
    EXPECT_EQ(config.value(ShortcutId::close), QStringLiteral("Escape"));

    for (const char* notObject : {"[1,2]", "null", "\"Alt+Space\""})
        EXPECT_EQ(S::normalizeConfig(JSONValue::parse(QByteArray(notObject))), S::defaultConfig()) << notObject;
    EXPECT_EQ(S::normalizeConfig(std::nullopt), S::defaultConfig());

    auto partial = S::defaultConfig();
    partial.remove(ShortcutId::meeting);
    partial = S::setting(partial, ShortcutId::toggle, QStringLiteral(" \n"));
    const auto json = S::configJSON(partial);
    const auto object = json.object();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->size(), 8);
    EXPECT_EQ(json.member(QStringLiteral("meeting"))->string(), QString());
    EXPECT_EQ(json.member(QStringLiteral("toggle"))->string(), QString());
    EXPECT_EQ(json.member(QStringLiteral("close"))->string(), QStringLiteral("Escape"));
}

TEST(Shortcuts, DisplayAndSpokenForms) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"", "Off", "off"},
        {"Control+Shift+D", "Ctrl+Shift+D", "Control Shift D"},
        {"Alt+Space", "Alt+Space", "Alt Space"},
        {"Control+F5", "Ctrl+F5", "Control F5"},
        {"Control+Return", "Ctrl+\u21a9", "Control Return"},
        {"Escape", "Esc", "Escape"},
        {"Control+Plus", "Ctrl+Plus", "Control Plus"},
        {"plus", "+", "Plus"},
        {"ctrl+alt+shift+cmd+k", "Ctrl+Alt+Shift+Super+K", "Control Alt Shift Super K"},
    };
    for (const auto& [in, glyphs, words] : cases) {
        EXPECT_EQ(S::displayAccelerator(QString::fromUtf8(in)), QString::fromUtf8(glyphs)) << in;
        EXPECT_EQ(S::speakAccelerator(QString::fromUtf8(in)), QString::fromUtf8(words)) << in;
    }
}

TEST(Shortcuts, X11Keys) {
    using K = S::X11Key;
    EXPECT_EQ(S::x11Key(QStringLiteral("Control+Plus")), (K{'=', S::controlMask | S::shiftMask}));
    EXPECT_EQ(S::x11Key(QStringLiteral("Alt+Space")), (K{0x20, S::altMask}));
    EXPECT_EQ(S::x11Key(QStringLiteral("Control+Shift+D")), (K{'d', S::controlMask | S::shiftMask}));
    EXPECT_EQ(S::x11Key(QStringLiteral("Command+F24")), (K{0xffd5, S::superMask}));
    EXPECT_EQ(S::x11Key(QStringLiteral("Escape")), (K{0xff1b, 0}));
    EXPECT_EQ(S::x11Key(QStringLiteral("junk")), std::nullopt);

    EXPECT_EQ(S::acceleratorFromKeysym(0xff8d, true, false, false, false), QStringLiteral("Control+Return"));
    EXPECT_EQ(S::acceleratorFromKeysym('D', true, false, true, false), QStringLiteral("Control+Shift+D"));
    EXPECT_EQ(S::acceleratorFromKeysym(0x1234567, true, false, false, false), std::nullopt);
    // Every named key round-trips through its keysym.
    for (const char* accel : {"Control+PageDown", "Alt+Command+`", "Control+F12", "Shift+Command+Backspace"}) {
        const auto key = S::x11Key(QString::fromUtf8(accel));
        ASSERT_TRUE(key) << accel;
        const auto back = S::acceleratorFromKeysym(key->keysym, key->modifiers & S::controlMask,
                                                   key->modifiers & S::altMask, key->modifiers & S::shiftMask,
                                                   key->modifiers & S::superMask);
        EXPECT_EQ(back, QString::fromUtf8(accel));
    }
}

// Every place that names a shortcut's key shows the one really registered, or says none is.
TEST(Shortcuts, TheKeyShownIsTheRegisteredOneOrNone) {
    struct Case {
        ShortcutState state;
        const char* want;
    };
    const Case cases[] = {
        {ShortcutState::on, "Control+Shift+Space"},     {ShortcutState::standby, "Control+Shift+Space"},
        {ShortcutState::paused, "Control+Shift+Space"}, {ShortcutState::off, "Off"},
        {ShortcutState::failed, "None"},                {ShortcutState::duplicate, "None"},
        {ShortcutState::invalid, "None"},
    };
    for (const Case& c : cases) {
        ShortcutView v;
        v.id = ShortcutId::toggle;
        v.accelerator = QStringLiteral("Control+Shift+Space");
        v.state = c.state;
        EXPECT_EQ(S::keyShown(v), QString::fromUtf8(c.want)) << rawValue(c.state).toStdString();
    }
}

// No default is a key a common Linux desktop keeps for itself.
TEST(Shortcuts, NoDefaultIsADesktopBinding) {
    for (const ShortcutSpec& spec : S::specs())
        EXPECT_EQ(S::desktopBinding(spec.defaultAccelerator), std::nullopt) << rawValue(spec.id).toStdString();
    EXPECT_EQ(S::specOf(ShortcutId::toggle).defaultAccelerator, QStringLiteral("Control+Alt+Space"));
}

// The defaults against the clash table of the terminals' and desktops' own keymaps: none of
// them is a key any of those programs binds out of the box, so a global grab of a default
// takes nothing from a terminal where an agent runs, nor from the desktop.
TEST(Shortcuts, NoDefaultIsAKeyOfACommonTerminalOrDesktop) {
    for (const ShortcutSpec& spec : S::specs()) {
        const auto normal = S::normalizeAccelerator(spec.defaultAccelerator);
        ASSERT_TRUE(normal) << rawValue(spec.id).toStdString();
        EXPECT_FALSE(S::knownAccelerators().contains(*normal))
            << rawValue(spec.id).toStdString() << ": " << str(S::keymapClash(*normal));
        EXPECT_TRUE(S::knownUses(*normal).isEmpty()) << rawValue(spec.id).toStdString();
    }
}

// Every program of the table is there with keys of its own, each written in canonical form,
// and each key's warning names every program that binds it.
TEST(Shortcuts, TheClashTableNamesEveryProgramThatBindsAKey) {
    const char* programs[] = {"GNOME Terminal", "Konsole", "xfce4-terminal", "LXTerminal", "Tilix", "kitty",
                              "Alacritty",      "GNOME",   "KDE Plasma",     "Xfce",       "LXQt",  "Openbox"};
    QSet<QString> seen;
    for (const QString& key : S::knownAccelerators()) {
        EXPECT_EQ(S::normalizeAccelerator(key), key) << key.toStdString();
        const QList<S::KnownUse> uses = S::knownUses(key);
        ASSERT_FALSE(uses.isEmpty()) << key.toStdString();
        const QString warning = S::keymapClash(key).value_or(QString());
        for (const S::KnownUse& use : uses) {
            seen.insert(use.owner);
            EXPECT_TRUE(warning.contains(use.owner)) << key.toStdString() << ": " << warning.toStdString();
            EXPECT_TRUE(warning.contains(use.does)) << key.toStdString() << ": " << warning.toStdString();
        }
    }
    for (const char* program : programs) EXPECT_TRUE(seen.contains(QString::fromUtf8(program))) << program;
    EXPECT_TRUE(S::knownUses(QStringLiteral("not a key")).isEmpty());
    EXPECT_EQ(S::keymapClash(QStringLiteral("Control+Alt+N")), std::nullopt);
}

// A user whose store was written by an earlier version: keys still on an earlier default of
// their own row move to today's, keys the user chose stay, even when they equal another row's
// old default.
TEST(Shortcuts, AnUpgradeMovesUntouchedDefaultsAndKeepsChosenKeys) {
    JSONObject stored;
    for (const ShortcutSpec& spec : S::specs())
        stored.insert(rawValue(spec.id), JSONValue(S::formerDefaults().value(spec.id).value(0, spec.defaultAccelerator)));
    stored.insert(QStringLiteral("agents"), JSONValue(QStringLiteral("Control+Alt+Y"))); // the user's choice
    stored.insert(QStringLiteral("meeting"), JSONValue(QStringLiteral("Control+Shift+D"))); // dictate's old key
    stored.insert(QStringLiteral("reveal"), JSONValue(QString()));                           // switched off
    const auto moved = S::normalizeConfig(JSONValue(S::movedDefaults(stored)));
    for (const ShortcutSpec& spec : S::specs()) {
        QString want = spec.defaultAccelerator;
        if (spec.id == ShortcutId::agents) want = QStringLiteral("Control+Alt+Y");
        if (spec.id == ShortcutId::meeting) want = QStringLiteral("Control+Shift+D");
        if (spec.id == ShortcutId::reveal) want = QString();
        EXPECT_EQ(moved.value(spec.id), want) << rawValue(spec.id).toStdString();
    }
    // Every former default of every row moves, whatever its spelling.
    for (auto it = S::formerDefaults().cbegin(); it != S::formerDefaults().cend(); ++it)
        for (const QString& old : *it) {
            const JSONObject one{{rawValue(it.key()), JSONValue(old.toLower())}};
            EXPECT_EQ(S::movedDefaults(one).value(rawValue(it.key())).string(),
                      S::specOf(it.key()).defaultAccelerator)
                << old.toStdString();
        }
}
