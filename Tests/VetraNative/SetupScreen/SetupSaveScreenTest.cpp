// Saving a key the keyring cannot keep, on a private X server: the row says so plainly, and
// the page stays where the user had scrolled it.
#include "SetupOverHub.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include "VetraCore/Connections/BackgroundSlot.h"
#include "VetraCore/Connections/FakeHTTP.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Mail/Loopback.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Connections/SecretServiceSlot.h"
#include "VetraNative/Connections/SecretSlots.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNav.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <QWindow>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

using namespace vetra;
using Setup::RowId;

namespace {

// A keyring that answers but has nowhere to keep an item, as one without a default collection.
struct NowhereSlot : SecretSlot {
    bool available() const override { return true; }
    std::optional<QByteArray> read() override { return std::nullopt; }
    void write(const std::optional<QByteArray>&) override { throw VaultError::saveFailed(SecretServiceSlot::nowhereSentence()); }
};

struct NowhereHub {
    test::TempDir dir;
    VetraStore store{dir.file("store")};
    std::shared_ptr<SecretSlot> values;
    std::shared_ptr<MemorySlot> tokens = std::make_shared<MemorySlot>();
    test::FakeHTTP http;
    std::shared_ptr<Vault> vault;
    std::shared_ptr<GoogleAuth> google;
    std::unique_ptr<Connections> hub;
    explicit NowhereHub(std::shared_ptr<SecretSlot> slot)
        : values(std::move(slot)), vault(std::make_shared<Vault>(values, QMap<QString, QString>(), &store)) {
        Vault* v = vault.get();
        google = std::make_shared<GoogleAuth>([v] { return Connections::googleClient(*v); }, TokenStore(tokens), http,
                                              [] { return 5000.0; }, googleScopes(),
                                              [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; });
        hub = std::make_unique<Connections>(Connections::Parts{vault, &store, &http, google, [] { return 5000.0; }, dir.path()});
    }
};

// The day page, scrolled down to the open GitHub row, saves a user name and a token.
// `meanwhile` runs now and then while the save is under way.
void saveOnTheScrolledPage(std::shared_ptr<SecretSlot> slot, const std::function<void()>& meanwhile = {}) {
    test::TempDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("VETRA_DATA_DIR", home.file("vetra").toUtf8().constData(), 1);
    Theme::registerFonts();
    NowhereHub h(std::move(slot));
    SetupModel m;
    test::readConnectionsOf(m, h);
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
    // Down the page but not at its end, where a jump towards the end would not show.
    bar->setValue(bar->maximum() * 2 / 3);
    test::turnTheLoop();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    // What the bar went through from here on, said if the page does not stay: a range that
    // fell under the place the user had, or a place set from the code (its stack, where the
    // sanitizer can print one).
    QStringList moves{QStringLiteral("at %1 of %2").arg(scrolled).arg(bar->maximum())};
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [&moves](int, int max) {
        moves << QStringLiteral("range to %1").arg(max);
    });
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [&moves, scrolled](int value) {
        moves << QStringLiteral("to %1").arg(value);
#if defined(__SANITIZE_ADDRESS__)
        if (value < scrolled) __sanitizer_print_stack_trace();
#endif
    });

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
    // On a thread of its own: the save holds the main thread while the keyring answers.
    std::atomic<bool> saving{true};
    std::thread poke([&] {
        while (meanwhile && saving) {
            meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    primary->click();
    const bool answered = test::waitFor([&] {
        return m.results().contains(QStringLiteral("github")) && !m.results().value(QStringLiteral("github")).pending;
    }, 60000);
    saving = false;
    poke.join();
    ASSERT_TRUE(answered);
    test::turnTheLoop();

    const QString said = m.status(RowId::github).detail + u' ' + m.results().value(QStringLiteral("github")).message;
    EXPECT_TRUE(said.contains(QStringLiteral("the keyring has no place to keep keys"))) << said.toStdString();
    bool shown = false;
    for (auto* text : page.findChildren<SetupText*>())
        shown = shown || (text->isVisible() && text->text().contains(QStringLiteral("no place to keep keys")));
    EXPECT_TRUE(shown) << "the sentence is on the page";
    EXPECT_EQ(bar->value(), scrolled) << "the page stays where it was: " << moves.join(QStringLiteral(", ")).toStdString();
    // The keys stay on the field they typed into, made anew with the row: a key typed now on
    // the server reaches it, not the page's first control, nor nothing.
    auto* field = page.findChild<SetupField*>(QStringLiteral("input-") + SecretKey::githubToken);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field, token) << "the row was made anew";
    ASSERT_TRUE(test::waitFor([&] { return QGuiApplication::focusWindow() == page.windowHandle(); }));
    const QString before = field->input()->text();
    ASSERT_TRUE(ChildProcess::run(QStringLiteral("/usr/bin/xdotool"), {"type", "--delay", "0", "z"}).ok());
    EXPECT_TRUE(test::waitFor([&] { return field->input()->text() == before + u'z'; }))
        << "typed into " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    if (const QString shots = qEnvironmentVariable("VETRA_SETUP_SHOTS"); !shots.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(page.winId()).save(shots + QStringLiteral("/setup-day-nowhere-to-keep.png"));
    EXPECT_FALSE(h.vault->has(SecretKey::githubToken));
}

} // namespace

TEST(SetupSaveScreen, AKeyTheKeyringCannotKeepIsSaidPlainlyAndThePageStays) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    saveOnTheScrolledPage(std::make_shared<NowhereSlot>());
}

// The same over the real keyring, on a private bus: gnome-keyring with no collection but the
// session one (its "login" deleted), reached through the app's own keyring slot.
TEST(SetupSaveScreen, OverARealKeyringWithoutLogin) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    if (qEnvironmentVariable("VETRA_TEST_NO_LOGIN_KEYRING") != QLatin1String("1")) {
        QMap<QString, QString> env;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& key : system.keys()) env.insert(key, system.value(key));
        env.insert("VETRA_TEST_NO_LOGIN_KEYRING", "1");
        env.insert("VETRA_VAULT", "keyring");
        const auto r = ChildProcess::run(QStringLiteral(VETRA_SOURCE_ROOT "/Tests/Tools/with-keyring.sh"),
                                         {QCoreApplication::applicationFilePath(),
                                          "--gtest_filter=SetupSaveScreen.OverARealKeyringWithoutLogin"},
                                         env, std::nullopt, 120, true);
        EXPECT_TRUE(r.ok()) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
        return;
    }
    const auto gone = ChildProcess::run("/usr/bin/gdbus", {"call", "--session", "--dest", "org.freedesktop.secrets",
                                                           "--object-path", "/org/freedesktop/secrets/collection/login",
                                                           "--method", "org.freedesktop.Secret.Collection.Delete"});
    ASSERT_TRUE(gone.ok()) << gone.err.toStdString();
    Env::resetForTesting();
    auto slot = SecretSlots::make(QStringLiteral("credentials"), SecretSlots::credentialsLabel());
    Env::resetForTesting();
    ASSERT_NE(std::dynamic_pointer_cast<BackgroundSlot>(slot), nullptr) << "the keyring slot, not memory";
    slot->settle();
    // The keyring asks for a password for a new default keyring; the user turns it down.
    std::atomic<int> prompts{0};
    saveOnTheScrolledPage(slot, [&prompts] {
        const auto found = ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--class", "gcr-prompter"});
        for (const QString& id : found.out.split(u'\n', Qt::SkipEmptyParts)) {
            ++prompts;
            ChildProcess::run("/usr/bin/xdotool", {"windowactivate", "--sync", id.trimmed(), "key", "Escape"});
        }
    });
    EXPECT_GE(prompts.load(), 1) << "the keyring was asked for a new default collection";
    EXPECT_TRUE(SecretServiceSlot::nowhereToStore());
    EXPECT_TRUE(SetupModel::privacySentence().contains(QStringLiteral("keys you add cannot be saved")));
}
