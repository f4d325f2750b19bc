#include "VetraNative/Shell/AppShortcuts.h"

#include "Support/TempDir.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

class FakeRegistry : public HotKeyRegistry {
public:
    bool registerHotKey(const QString& accelerator, std::function<void()> action) override {
        if (refuse.contains(accelerator)) return false;
        held.insert(accelerator, std::move(action));
        return true;
    }
    void unregisterHotKey(const QString& accelerator) override { held.remove(accelerator); }
    QMap<QString, std::function<void()>> held;
    QSet<QString> refuse;
};

struct Fixture {
    vetra::test::TempDir dir;
    VetraStore store{dir.path()};
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(store);
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    AppShortcuts shortcuts{registry, settings};
};

ShortcutState stateOf(const QList<ShortcutView>& rows, ShortcutId id) {
    for (const auto& r : rows)
        if (r.id == id) return r.state;
    return ShortcutState::off;
}

} // namespace

TEST(AppShortcuts, BeforeStartRowsArePreviewedAndTheMenuHasNoKeys) {
    Fixture f;
    const auto rows = f.shortcuts.shown();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(stateOf(rows, ShortcutId::agents), ShortcutState::on);
    // The default toggle key is one no desktop keeps: granted in the preview too.
    EXPECT_EQ(stateOf(rows, ShortcutId::toggle), ShortcutState::on);
    EXPECT_EQ(stateOf(rows, ShortcutId::close), ShortcutState::standby);
    EXPECT_EQ(f.shortcuts.menuKey(QStringLiteral("toggle")), std::nullopt);
    EXPECT_TRUE(f.registry->held.isEmpty());
    // A toggle key kept from before that the window manager owns is refused even in the
    // preview, which is what the welcome shows before the shortcuts start.
    f.settings->setShortcuts(JSONValue::object({{QStringLiteral("toggle"), JSONValue("alt+space")}}));
    EXPECT_EQ(stateOf(f.shortcuts.shown(), ShortcutId::toggle), ShortcutState::failed);
}

TEST(AppShortcuts, StartRegistersTheStoredKeysAndRunsActions) {
    Fixture f;
    f.settings->setShortcuts(JSONValue::object({{QStringLiteral("agents"), JSONValue("ctrl+alt+a")},
                                                {QStringLiteral("toggle"), JSONValue("ctrl+shift+space")}}));
    QList<ShortcutId> ran;
    f.shortcuts.start([&](ShortcutId id) { ran << id; });
    EXPECT_TRUE(f.registry->held.contains(QStringLiteral("Control+Alt+A")));
    f.registry->held.value(QStringLiteral("Control+Alt+A"))();
    EXPECT_EQ(ran, QList<ShortcutId>{ShortcutId::agents});

    EXPECT_EQ(f.shortcuts.menuKey(QStringLiteral("toggle")),
              (MenuKey{QStringLiteral(" "), Qt::ControlModifier | Qt::ShiftModifier}));
    EXPECT_EQ(f.shortcuts.menuKey(QStringLiteral("reveal")),
              (MenuKey{QStringLiteral("o"), Qt::ControlModifier | Qt::AltModifier}));
    EXPECT_EQ(f.shortcuts.menuKey(QStringLiteral("close")), std::nullopt);
    EXPECT_EQ(f.shortcuts.menuKey(QStringLiteral("nope")), std::nullopt);
}

TEST(AppShortcuts, SettingOneShortcutStoresAllAndReleasesItsKey) {
    Fixture f;
    f.shortcuts.start([](ShortcutId) {});
    int changes = 0;
    QObject::connect(&f.shortcuts, &AppShortcuts::viewsChanged, [&] { ++changes; });
    f.shortcuts.set(ShortcutId::meeting, QString());
    EXPECT_FALSE(f.registry->held.contains(QStringLiteral("Control+Alt+H")));
    EXPECT_EQ(f.shortcuts.menuKey(QStringLiteral("meeting")), std::nullopt);
    const auto stored = f.settings->shortcuts();
    ASSERT_TRUE(stored && stored->object());
    EXPECT_EQ(stored->object()->size(), 8);
    EXPECT_EQ(stored->member(QStringLiteral("meeting"))->string(), QString());
    EXPECT_EQ(stateOf(f.shortcuts.views(), ShortcutId::meeting), ShortcutState::off);
    EXPECT_EQ(changes, 1);
    // Publishing the same rows again is not a change.
    f.shortcuts.set(ShortcutId::meeting, QString());
    EXPECT_EQ(changes, 1);
}

TEST(AppShortcuts, ARefusedKeyShowsFailedAndNoMenuKey) {
    Fixture f;
    f.registry->refuse.insert(QStringLiteral("Control+Alt+O"));
    f.shortcuts.start([](ShortcutId) {});
    EXPECT_EQ(stateOf(f.shortcuts.views(), ShortcutId::reveal), ShortcutState::failed);
    EXPECT_EQ(f.shortcuts.menuKey(QStringLiteral("reveal")), std::nullopt);
}
