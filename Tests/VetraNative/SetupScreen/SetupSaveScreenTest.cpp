// Saving a key the keyring cannot keep, on a private X server: the row says so plainly, and
// the page stays where the user had scrolled it.
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include "VetraCore/Connections/FakeHTTP.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Mail/Loopback.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Connections/KeychainSlot.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vetra;
using Setup::RowId;

namespace {

// A keyring that answers but has nowhere to keep an item, as one without a default collection.
struct NowhereSlot : SecretSlot {
    bool available() const override { return true; }
    std::optional<QByteArray> read() override { return std::nullopt; }
    void write(const std::optional<QByteArray>&) override { throw VaultError::saveFailed(KeychainSlot::nowhereSentence()); }
};

struct NowhereHub {
    test::TempDir dir;
    VetraStore store{dir.file("store")};
    std::shared_ptr<NowhereSlot> values = std::make_shared<NowhereSlot>();
    std::shared_ptr<MemorySlot> tokens = std::make_shared<MemorySlot>();
    test::FakeHTTP http;
    std::shared_ptr<Vault> vault = std::make_shared<Vault>(values, QMap<QString, QString>(), &store);
    std::shared_ptr<GoogleAuth> google;
    std::unique_ptr<Connections> hub;
    NowhereHub() {
        Vault* v = vault.get();
        google = std::make_shared<GoogleAuth>([v] { return Connections::googleClient(*v); }, TokenStore(tokens), http,
                                              [] { return 5000.0; }, googleScopes(),
                                              [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; });
        hub = std::make_unique<Connections>(Connections::Parts{vault, &store, &http, google, [] { return 5000.0; }, dir.path()});
    }
};

} // namespace

TEST(SetupSaveScreen, AKeyTheKeyringCannotKeepIsSaidPlainlyAndThePageStays) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    test::TempDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("VETRA_DATA_DIR", home.file("vetra").toUtf8().constData(), 1);
    Theme::registerFonts();
    NowhereHub h;
    SetupModel m;
    m.hub = [&h]() -> Connections& { return *h.hub; };
    m.loadViews = [&h] { return h.hub->list(); };
    m.loadConnections = [&h] { return setupConnectionViews(h.hub->list()); };
    m.watchConnections = {};
    m.hookTimeoutMs = 200;
    m.reloadConnections();
    SetupNav nav;
    SetupHome page(m, nav);
    page.resize(1040, 460); // shorter than the day page with the GitHub row open
    page.show();
    ASSERT_TRUE(test::waitFor([&] { return page.windowHandle() && page.windowHandle()->isExposed(); }));
    page.activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QGuiApplication::focusWindow() == page.windowHandle(); }));
    nav.show(QStringLiteral("day"));
    nav.setOpenRow(RowId::github);
    ASSERT_TRUE(test::waitFor([&] { return page.findChild<QWidget*>(QStringLiteral("panel-github")) && page.entrance() >= 1; }));
    auto* scroll = page.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(test::waitFor([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    test::turnTheLoop();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);

    auto* token = page.findChild<SetupField*>(QStringLiteral("input-") + SecretKey::githubToken);
    auto* user = page.findChild<SetupField*>(QStringLiteral("input-") + SecretKey::githubUser);
    ASSERT_TRUE(token && user);
    user->input()->setFocus();
    user->input()->insert(QStringLiteral("octo"));
    token->input()->setFocus();
    token->input()->insert(QStringLiteral("ghp_nowhere_to_go"));
    test::turnTheLoop();
    auto* primary = page.findChild<QWidget*>(QStringLiteral("panel-github"))->findChild<QAbstractButton*>(QStringLiteral("primary"));
    ASSERT_NE(primary, nullptr);
    primary->click();
    ASSERT_TRUE(test::waitFor([&] {
        return m.results().contains(QStringLiteral("github")) && !m.results().value(QStringLiteral("github")).pending;
    }));
    test::turnTheLoop();

    const QString said = m.status(RowId::github).detail + u' ' + m.results().value(QStringLiteral("github")).message;
    EXPECT_TRUE(said.contains(QStringLiteral("the keyring has no place to keep keys"))) << said.toStdString();
    bool shown = false;
    for (auto* text : page.findChildren<SetupText*>())
        shown = shown || (text->isVisible() && text->text().contains(QStringLiteral("no place to keep keys")));
    EXPECT_TRUE(shown) << "the sentence is on the page";
    EXPECT_EQ(bar->value(), scrolled) << "the page stays where it was";
    EXPECT_FALSE(h.vault->has(SecretKey::githubToken));
}
