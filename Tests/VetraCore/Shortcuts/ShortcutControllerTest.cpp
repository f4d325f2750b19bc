#include "VetraCore/Shortcuts/ShortcutController.h"
#include "VetraCore/Shortcuts/Shortcuts.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vetra;

namespace {

// Holds keys in memory; can be told to refuse or throw for chosen accelerators.
class FakeRegistry : public HotKeyRegistry {
public:
    bool registerHotKey(const QString& accelerator, std::function<void()> action) override {
        ++registrations;
        if (throwFor.contains(accelerator)) throw std::runtime_error("refused");
        if (refuse.contains(accelerator) || held.contains(accelerator)) return false;
        held.insert(accelerator, std::move(action));
        return true;
    }
    void unregisterHotKey(const QString& accelerator) override { held.remove(accelerator); }
    void press(const QString& accelerator) {
        if (held.contains(accelerator)) held.value(accelerator)();
    }
    QMap<QString, std::function<void()>> held;
    QSet<QString> refuse;
    QSet<QString> throwFor;
    int registrations = 0;
};

struct Fixture {
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    QList<ShortcutId> pressed;
    ShortcutController controller{registry, [this](ShortcutId id) { pressed << id; }, Shortcuts::defaultConfig()};
};

ShortcutView rowOf(const QList<ShortcutView>& rows, ShortcutId id) {
    for (const auto& r : rows)
        if (r.id == id) return r;
    ADD_FAILURE() << "no row";
    return {};
}

} // namespace

TEST(ShortcutController, BeforeApplyEveryRowIsOff) {
    Fixture f;
    const auto rows = f.controller.views();
    ASSERT_EQ(rows.size(), 8);
    for (const auto& r : rows) {
        EXPECT_EQ(r.state, ShortcutState::off);
        EXPECT_EQ(r.message, QStringLiteral("Switched off."));
    }
    EXPECT_TRUE(f.registry->held.isEmpty());
}

TEST(ShortcutController, DefaultsRegisterInTableOrderAndRunActions) {
    Fixture f;
    const auto rows = f.controller.apply(Shortcuts::defaultConfig());
    for (const auto& r : rows) {
        if (r.id == ShortcutId::close) {
            EXPECT_EQ(r.state, ShortcutState::standby);
            EXPECT_EQ(r.message,
                      QStringLiteral("Held only while the panel is open and another app has the keyboard."));
        } else {
            EXPECT_EQ(r.state, ShortcutState::on) << rawValue(r.id).toStdString();
        }
    }
    // Every default is a key Linux desktops leave free, the panel's toggle too.
    const ShortcutView toggle = rowOf(rows, ShortcutId::toggle);
    EXPECT_EQ(toggle.accelerator, QStringLiteral("Control+Alt+Space"));
    EXPECT_EQ(f.registry->held.size(), 7);
    EXPECT_TRUE(f.registry->held.contains(QStringLiteral("Control+Alt+Space")));
    EXPECT_FALSE(f.registry->held.contains(QStringLiteral("Escape")));
    f.registry->press(QStringLiteral("Control+Alt+G"));
    EXPECT_EQ(f.pressed, QList<ShortcutId>{ShortcutId::agents});
    EXPECT_EQ(f.controller.menuAccelerator(ShortcutId::toggle), QStringLiteral("Control+Alt+Space"));
    EXPECT_EQ(f.controller.menuAccelerator(ShortcutId::agents), QStringLiteral("Control+Alt+G"));
    // Nor does any row show a warning: no default is a key of a terminal or a desktop.
    for (const auto& r : rows) EXPECT_EQ(r.clash, std::nullopt) << rawValue(r.id).toStdString();
    EXPECT_EQ(f.controller.menuAccelerator(ShortcutId::close), QString());
}

// A toggle key kept from before, which opens the window menu on Linux desktops: it is refused
// with that sentence, never grabbed, the config keeps it, and no place shows it as registered.
TEST(ShortcutController, AStoredWindowMenuKeyIsRefusedAndShownAsNone) {
    Fixture f;
    auto config = Shortcuts::defaultConfig();
    config[ShortcutId::toggle] = QStringLiteral("Alt+Space");
    const auto rows = f.controller.apply(config);
    const ShortcutView toggle = rowOf(rows, ShortcutId::toggle);
    const QString windowMenu = QStringLiteral("Linux desktops open the window menu with this.");
    EXPECT_EQ(toggle.state, ShortcutState::failed);
    EXPECT_EQ(toggle.message, windowMenu);
    EXPECT_EQ(toggle.clash, windowMenu);
    EXPECT_EQ(toggle.accelerator, QStringLiteral("Alt+Space"));
    EXPECT_FALSE(f.registry->held.contains(QStringLiteral("Alt+Space")));
    EXPECT_EQ(f.controller.menuAccelerator(ShortcutId::toggle), QString());
    EXPECT_EQ(Shortcuts::keyShown(toggle), QStringLiteral("None"));
    EXPECT_EQ(Shortcuts::alternative(ShortcutId::toggle, config), QStringLiteral("Control+Alt+Space"));
}

TEST(ShortcutController, DuplicatesInvalidAndFailures) {
    Fixture f;
    auto config = Shortcuts::defaultConfig();
    config[ShortcutId::shelf] = QStringLiteral("Control+Alt+G");
    config[ShortcutId::toggle] = QStringLiteral("Escape");
    config[ShortcutId::reveal] = QStringLiteral("Control+Shift+Q");
    config[ShortcutId::clipboard] = QStringLiteral("control+shift+q");
    f.registry->refuse.insert(QStringLiteral("Control+Shift+Q"));
    f.registry->throwFor.insert(QStringLiteral("Control+Alt+H"));
    const auto rows = f.controller.apply(config);

    EXPECT_EQ(rowOf(rows, ShortcutId::agents).state, ShortcutState::on);
    EXPECT_EQ(rowOf(rows, ShortcutId::shelf).state, ShortcutState::duplicate);
    EXPECT_EQ(rowOf(rows, ShortcutId::shelf).message, QStringLiteral("Another Pindle shortcut already uses these keys."));
    // An unusable earlier row claims nothing, so close keeps Escape for itself.
    EXPECT_EQ(rowOf(rows, ShortcutId::toggle).state, ShortcutState::invalid);
    EXPECT_EQ(rowOf(rows, ShortcutId::toggle).message,
              QStringLiteral("Add Control, Alt or Super, or it would take that key from every app."));
    EXPECT_EQ(rowOf(rows, ShortcutId::close).state, ShortcutState::standby);
    // A refused earlier row still claims its keys.
    EXPECT_EQ(rowOf(rows, ShortcutId::reveal).state, ShortcutState::failed);
    EXPECT_EQ(rowOf(rows, ShortcutId::clipboard).state, ShortcutState::duplicate);
    // A registry that throws counts as a refusal for that row only.
    EXPECT_EQ(rowOf(rows, ShortcutId::meeting).state, ShortcutState::failed);
    EXPECT_EQ(rowOf(rows, ShortcutId::dictate).state, ShortcutState::on);
    EXPECT_EQ(f.controller.menuAccelerator(ShortcutId::reveal), QString());
}

TEST(ShortcutController, CloseRowStates) {
    const std::pair<const char*, ShortcutState> cases[] = {
        {"Escape", ShortcutState::standby}, {"", ShortcutState::off}, {"Hyper+Q", ShortcutState::invalid}};
    for (const auto& [text, state] : cases) {
        Fixture f;
        auto config = Shortcuts::defaultConfig();
        config[ShortcutId::close] = QString::fromUtf8(text);
        EXPECT_EQ(rowOf(f.controller.apply(config), ShortcutId::close).state, state) << text;
    }
}

TEST(ShortcutController, SuspendPausesAndResumeRegistersAgain) {
    Fixture f;
    auto config = Shortcuts::defaultConfig();
    config[ShortcutId::toggle] = QStringLiteral("Control+Shift+Space");
    config[ShortcutId::shelf] = QStringLiteral("junk");
    f.controller.apply(config);
    f.controller.suspend();
    EXPECT_TRUE(f.registry->held.isEmpty());
    auto rows = f.controller.views();
    EXPECT_EQ(rowOf(rows, ShortcutId::toggle).state, ShortcutState::paused);
    EXPECT_EQ(rowOf(rows, ShortcutId::toggle).message, QStringLiteral("Paused while you record a new key."));
    EXPECT_EQ(rowOf(rows, ShortcutId::close).state, ShortcutState::paused);
    EXPECT_EQ(rowOf(rows, ShortcutId::shelf).state, ShortcutState::invalid);
    EXPECT_EQ(rowOf(rows, ShortcutId::shelf).message, QStringLiteral("Not a key combination Pindle can use."));
    EXPECT_EQ(f.controller.menuAccelerator(ShortcutId::toggle), QString());

    // A config applied while suspended is current at once but registered only on resume.
    config[ShortcutId::meeting] = QString();
    rows = f.controller.apply(config);
    EXPECT_TRUE(f.registry->held.isEmpty());
    EXPECT_EQ(rowOf(rows, ShortcutId::meeting).accelerator, QString());

    rows = f.controller.resume();
    EXPECT_EQ(f.registry->held.size(), 5);
    EXPECT_EQ(rowOf(rows, ShortcutId::toggle).state, ShortcutState::on);
    EXPECT_EQ(rowOf(rows, ShortcutId::meeting).state, ShortcutState::off);
    EXPECT_EQ(rowOf(rows, ShortcutId::close).state, ShortcutState::standby);
    EXPECT_EQ(f.controller.resume(), rows);
}

TEST(ShortcutController, ApplyingTwiceRegistersEveryKeyAgain) {
    Fixture f;
    f.controller.apply(Shortcuts::defaultConfig());
    const int first = f.registry->registrations;
    f.controller.apply(Shortcuts::defaultConfig());
    EXPECT_EQ(f.registry->registrations, 2 * first);
    EXPECT_EQ(f.registry->held.size(), 7); // every global key; Escape only while open
}

TEST(ShortcutController, KeysTheDesktopBindsAreRefusedWithTheirSentence) {
    const std::pair<const char*, const char*> cases[] = {
        {"alt+tab", "This is the window switcher."},
        {"Alt+F4", "This closes the window."},
        {"Control+Alt+T", "Linux desktops open a terminal with this."},
        {"Control+Alt+F2", "This switches to a text console on Linux."},
    };
    for (const auto& [text, sentence] : cases) {
        Fixture f;
        auto config = Shortcuts::defaultConfig();
        config[ShortcutId::agents] = QString::fromUtf8(text);
        const ShortcutView row = rowOf(f.controller.apply(config), ShortcutId::agents);
        EXPECT_EQ(row.state, ShortcutState::failed) << text;
        EXPECT_EQ(row.message, QString::fromUtf8(sentence)) << text;
        // What the user stored stays as it was; nothing is asked of the X server.
        EXPECT_EQ(row.accelerator, QString::fromUtf8(text)) << text;
        EXPECT_EQ(f.controller.config().value(ShortcutId::agents), QString::fromUtf8(text));
        EXPECT_FALSE(f.registry->held.contains(*Shortcuts::normalizeAccelerator(QString::fromUtf8(text)))) << text;
        EXPECT_EQ(f.controller.menuAccelerator(ShortcutId::agents), QString()) << text;
    }
}
