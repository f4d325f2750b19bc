#include "VetraCore/Shortcuts/Shortcuts.h"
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
    EXPECT_EQ(S::specOf(ShortcutId::dictate).defaultAccelerator, QStringLiteral("Control+Shift+D"));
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
        {"Alt+F6", "Apps open their menus with Alt and a key."},
        {"Command+K", "Linux desktops keep Super and a letter for their own shortcuts."},
        {"Shift+Command+K", nullptr},
        {"Command+,", nullptr},
        {"Alt+F5", "Apps open their menus with Alt and a key."},
        {"Alt+Shift+Space", nullptr},
        {"Alt+Shift+V", "Apps open their menus with Alt and a key."},
        {"cmd+shift+3", nullptr},
        {"Control+Command+Q", nullptr},
        {"Control+Up", "Many text editors move by a paragraph with this."},
        {"ctrl+left", "Text fields move the cursor by a word with this."},
        {"Control+Space", "Input methods such as IBus and Fcitx switch with this."},
        {"super+space", "GNOME switches the keyboard layout with this."},
        {"ctrl+shift+v", "Terminals such as GNOME Terminal and Konsole paste with this."},
        {"Shift+Control+C", "Terminals such as GNOME Terminal and Konsole copy with this."},
        {"Control+Shift+T", "Terminals such as GNOME Terminal and Konsole open a new tab with this."},
        {"Control+Shift+N", "Terminals such as GNOME Terminal and Konsole open a new window with this."},
        {"Control+Shift+W", "Terminals such as GNOME Terminal and Konsole close a tab with this."},
        {"Control+Shift+Q", "Terminals such as GNOME Terminal and Konsole close their window with this."},
        {"Control+Alt+V", nullptr},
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
    config[ShortcutId::toggle] = QStringLiteral("Alt+Space"); // kept from an older default
    EXPECT_EQ(S::alternative(ShortcutId::toggle, config), QStringLiteral("Control+Shift+Space"));
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), std::nullopt) << "the default clashes with nothing";
    config[ShortcutId::clipboard] = QStringLiteral("Alt+Shift+V"); // kept from an older default
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), QStringLiteral("Control+Alt+V"));
    config[ShortcutId::clipboard] = QStringLiteral("Control+Shift+V"); // the terminals' paste
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), QStringLiteral("Control+Alt+V"));
    EXPECT_EQ(S::alternative(ShortcutId::agents, config), std::nullopt);
    config[ShortcutId::meeting] = QStringLiteral("ctrl+alt+v");
    EXPECT_EQ(S::alternative(ShortcutId::clipboard, config), std::nullopt);
    config[ShortcutId::toggle] = QString();
    EXPECT_EQ(S::alternative(ShortcutId::toggle, config), std::nullopt);

    EXPECT_EQ(S::holder(QStringLiteral("control+shift+a"), std::nullopt, config), ShortcutId::agents);
    EXPECT_EQ(S::holder(QStringLiteral("control+shift+a"), ShortcutId::agents, config), std::nullopt);
    EXPECT_EQ(S::holder(QStringLiteral("Control+Alt+V"), std::nullopt, config), ShortcutId::meeting);
    EXPECT_EQ(S::holder(QStringLiteral("junk"), std::nullopt, config), std::nullopt);
}

TEST(Shortcuts, StoredConfig) {
    const auto stored = JSONValue::parse(QByteArray(
        R"({"toggle":"  ","agents":3,"shelf":"Hyper+Q","dictate":"ctrl+alt+d","bogus":"Control+X"})"));
    ASSERT_TRUE(stored);
    const auto config = S::normalizeConfig(stored);
    EXPECT_EQ(config.value(ShortcutId::toggle), QString());
    EXPECT_EQ(config.value(ShortcutId::agents), QStringLiteral("Control+Shift+A"));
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
    EXPECT_EQ(S::specOf(ShortcutId::toggle).defaultAccelerator, QStringLiteral("Control+Shift+Space"));
}
