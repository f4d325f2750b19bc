// The keys on a connection row's button while what it set off runs, on a private X server with
// openbox, pressed through XTest as a user's keys reach them while another program's window
// had the keys first: the row is built again with the button off, keeps the keys itself, and
// hands them back to the button once the answer comes, so the next Space presses it again.
#include "SetupOverHub.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestStore.h"
#include "VetraNative/Notch/Window/OtherTerminal.h"

#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Mail/Loopback.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupGroupPage.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNav.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWindow>
#include <gtest/gtest.h>
#include <X11/keysym.h>

using namespace vetra;
using Setup::RowId;

// Named apart: the folder's cases are built together in one unit.
namespace rowkeys {

// A web client whose every answer waits until the test lets it go, as a slow server's does:
// the row's Test (or the test after a save) stays under way, its button off, for as long as
// the test looks. The answer is GitHub's contribution graph for a user who exists.
class HeldHTTP : public QObject, public HTTPClient {
    Q_OBJECT
public:
    int sent = 0;
    int waiting = 0;
    void release() {
        ++releases_;
        emit released();
    }
    QCoro::Task<HTTPResponse> send(HTTPRequest request) override {
        Q_UNUSED(request);
        ++sent;
        ++waiting;
        while (releases_ == 0) co_await nextSignal(this, &HeldHTTP::released);
        --releases_;
        --waiting;
        co_return HTTPResponse::withJSON(200, JSONValue::object({{"contributions", JSONValue::array({1, 2})}}));
    }
signals:
    void released();

private:
    int releases_ = 0;
};

// The run's connections over a vault in memory, GitHub's user already saved, and the held
// web client.
struct HeldHub {
    test::TempDir dir;
    VetraStore store{dir.file("store")};
    std::shared_ptr<MemorySlot> values = std::make_shared<MemorySlot>();
    std::shared_ptr<MemorySlot> tokens = std::make_shared<MemorySlot>();
    HeldHTTP http;
    std::shared_ptr<Vault> vault = std::make_shared<Vault>(values, QMap<QString, QString>(), &store);
    std::shared_ptr<GoogleAuth> google;
    std::unique_ptr<Connections> hub;
    HeldHub() {
        Vault* v = vault.get();
        google = std::make_shared<GoogleAuth>([v] { return Connections::googleClient(*v); }, TokenStore(tokens), http,
                                              [] { return 5000.0; }, googleScopes(),
                                              [](const QString&) -> std::unique_ptr<LoopbackListener> { return nullptr; });
        hub = std::make_unique<Connections>(Connections::Parts{vault, &store, &http, google, [] { return 5000.0; }, dir.path()});
        vault->set(SecretKey::githubUser, QStringLiteral("octo"));
    }
};

// Every file the page writes goes into a folder of the case's own, and the application store
// is one of its own: nothing a case before it wrote (a draft, a row's state) reaches it. All
// of it goes back when the case ends.
struct RowKeysHome {
    test::TempDir dir;
    test::ScopedEnv home{"HOME", dir.path().toUtf8()};
    test::ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config").toUtf8()};
    test::ScopedTestStore store;
};

// The control of that name as it shows now, not one of a build gone by.
template <class T> T* shownIn(const QWidget* root, const char* named) {
    for (T* w : root->findChildren<T*>(QString::fromLatin1(named)))
        if (w->isVisible()) return w;
    return nullptr;
}

// A widget as a failure names it: its kind and its name.
std::string said(const QWidget* w) {
    return w ? std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() : std::string("nothing");
}

struct Case {
    const char* what;
    // The button the keys go to, a Tab at a time from the field first clicked into.
    const char* button;
    const char* field;
    QList<quint32> step;
    // Typed into the field first (a draft makes the primary button save before it tests).
    QList<quint32> typed;
    // The user clicks into the field again while the answer is held: the keys stay there.
    bool movedMeanwhile = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SetupRowKeysScreen : public ::testing::TestWithParam<Case> {};

} // namespace rowkeys

using namespace rowkeys;

TEST_P(SetupRowKeysScreen, TheKeysWaitInTheRowWhileItsButtonIsOffAndComeBackToIt) {
    const Case& c = GetParam();
    X11Connection& x = *X11Connection::shared();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x.available() || !x.hasXTest())
        GTEST_SKIP() << "needs the X server with XTest";
    RowKeysHome home;
    Theme::registerFonts();
    test::TempDir dir;
    test::OtherTerminal other(dir.file("other-heard"));
    if (!other.start()) GTEST_SKIP() << "no xterm here";
    ASSERT_TRUE(test::waitFor([&] { return other.hasKeys(); }, 30000)) << "the other program never had the keys";

    HeldHub h;
    SetupModel m;
    test::readConnectionsOf(m, h);
    SetupNav nav;
    SetupHome page(m, nav);
    page.setGeometry(0, 0, 1000, 640);
    page.show();
    ASSERT_TRUE(test::waitFor([&] { return page.windowHandle() && page.windowHandle()->isExposed(); }));
    nav.show(QStringLiteral("day"));
    nav.setOpenRow(RowId::github);
    ASSERT_TRUE(test::waitFor([&] { return page.findChild<QWidget*>(QStringLiteral("panel-github")) && page.entrance() >= 1; }));
    auto* row = page.findChild<HomeRow*>(QStringLiteral("row-github"));
    ASSERT_NE(row, nullptr);
    auto* scroll = page.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const auto fieldInput = [&]() -> QLineEdit* {
        auto* f = shownIn<SetupField>(row, c.field);
        return f ? f->input() : nullptr;
    };
    const auto button = [&] { return shownIn<QAbstractButton>(row, c.button); };
    // A click into the field, where it shows once the page has it in view.
    const auto clickField = [&] {
        // The open row lays its fields out over a few turns of the loop (more under a slow build).
        ASSERT_TRUE(test::waitFor([&] { return fieldInput() != nullptr; })) << "the open row shows no " << c.field;
        scroll->ensureWidgetVisible(fieldInput(), 0, 60);
        test::turnTheLoop();
        QPointer<QLineEdit> input = fieldInput();
        ASSERT_TRUE(input);
        const QPoint at = input->mapToGlobal(input->rect().center());
        test::pointTo(x, at);
        test::waitFor([&] { return !input || input->underMouse(); }, 5000);
        test::click(x, at);
        ASSERT_TRUE(test::waitFor([&] {
            return fieldInput() && fieldInput()->hasFocus() && QGuiApplication::focusWindow() == page.windowHandle();
        })) << "a click into the field gave it no keys: they are on " << said(QApplication::focusWidget());
    };

    clickField();
    if (HasFatalFailure()) return;
    for (const quint32 key : c.typed) test::type(x, key);
    if (!c.typed.isEmpty()) {
        ASSERT_TRUE(test::waitFor([&] { return !m.rowDrafts(QStringLiteral("github")).isEmpty(); })) << "nothing typed";
    }
    // The keys to the button, a press at a time; the page may build the row again on the way.
    for (int press = 0; press < 8 && !(button() && button()->hasFocus()); ++press) {
        const QWidget* was = QApplication::focusWidget();
        test::chord(x, c.step);
        test::waitFor([&] { return QApplication::focusWidget() != was; }, 5000);
    }
    ASSERT_TRUE(button() && button()->hasFocus()) << "the keys never reached the button: they are on "
                                                  << said(QApplication::focusWidget());
    ASSERT_TRUE(test::waitFor([&] { return button() && FocusRing::ringed() == button(); })) << "the keys brought no ring";
    QPointer<QAbstractButton> pressed = button();

    test::type(x, XK_space);
    // The answer is held: the row is built again with the button off.
    ASSERT_TRUE(test::waitFor([&] { return h.http.waiting == 1; })) << "Space on the button asked nothing";
    ASSERT_TRUE(test::waitFor([&] { return !pressed && button() && !button()->isEnabled(); }))
        << "the row was not built again with its button off while the answer is held";
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == row; }))
        << "while the button is off the keys are on " << said(QApplication::focusWidget()) << ", not in its row";
    EXPECT_EQ(FocusRing::ringed(), nullptr) << "a ring while the keys wait in the row, on " << said(FocusRing::ringed());
    EXPECT_EQ(QGuiApplication::focusWindow(), page.windowHandle());
    if (c.movedMeanwhile) clickField();
    if (HasFatalFailure()) return;

    h.http.release();
    ASSERT_TRUE(test::waitFor([&] { return !m.busy().contains(QStringLiteral("github")) && button() && button()->isEnabled(); }))
        << "the answer never turned the button on again";
    if (c.movedMeanwhile) {
        // The keys moved to the field while the answer was held: the button takes nothing back.
        ASSERT_TRUE(test::waitFor([&] { return fieldInput() && fieldInput()->hasFocus(); }))
            << "the keys the user moved are on " << said(QApplication::focusWidget());
        const QString before = fieldInput()->text();
        test::type(x, XK_z);
        EXPECT_TRUE(test::waitFor([&] { return fieldInput() && fieldInput()->text() == before + u'z'; }))
            << "typed into " << said(QApplication::focusWidget());
        test::turnTheLoop();
        EXPECT_EQ(h.http.sent, 1) << "a key typed into the field pressed the button";
    } else {
        EXPECT_TRUE(test::waitFor([&] { return button() && button()->hasFocus(); }))
            << "the button on again has no keys: they are on " << said(QApplication::focusWidget());
        EXPECT_TRUE(test::waitFor([&] { return button() && FocusRing::ringed() == button(); }))
            << "the keys came back without their ring, which is on " << said(FocusRing::ringed());
        // Space again, as the user does, presses the button drawn anew: a second test starts.
        test::type(x, XK_space);
        EXPECT_TRUE(test::waitFor([&] { return h.http.sent == 2; }, 10000))
            << "Space after the answer reached " << said(QApplication::focusWidget()) << ", not the button";
    }
    // Whatever is still held is let go, and its answer awaited, before the page goes.
    while (h.http.waiting > 0) {
        h.http.release();
        test::turnTheLoop();
    }
    EXPECT_TRUE(test::waitFor([&] { return !m.busy().contains(QStringLiteral("github")); }));
    test::turnTheLoop();
    EXPECT_TRUE(other.text().isEmpty()) << "keys reached the other program: " << other.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SetupRowKeysScreen,
    ::testing::Values(Case{"Test", "test", "input-GITHUB_USERNAME", {XK_Shift_L, XK_Tab}, {}},
                      Case{"SaveAndTest", "primary", "input-GITHUB_TOKEN", {XK_Tab}, {XK_g, XK_h, XK_p}},
                      Case{"TestThenTheField", "test", "input-GITHUB_USERNAME", {XK_Shift_L, XK_Tab}, {}, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

#include "SetupRowKeysScreenTest.moc"
