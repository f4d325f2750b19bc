#include "VetraNative/Shell/LoginItem.h"

#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>


using namespace vetra;

TEST(LoginItem, WritesAndRemovesTheAutostartEntry) {
    vetra::test::TempDir home;
    VetraStore store(home.file(QStringLiteral("data")));
    const LoginItem::Place place{home.file(QStringLiteral("config/autostart")),
                                 QStringLiteral("/opt/My Apps/pin\"dle$1")};
    EXPECT_FALSE(LoginItem::isOn(store, place));

    EXPECT_TRUE(LoginItem::set(true, store, place));
    const QString entry = home.file(QStringLiteral("config/autostart/app.pindle.Pindle.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(LoginItem::systemEnabled(place));
    EXPECT_EQ(store.value(QStringLiteral("loginItem"))->boolValue(), true);
    // The program path survives the desktop entry's quoting rules.
    const QByteArray text = home.read(QStringLiteral("config/autostart/app.pindle.Pindle.desktop"));
    EXPECT_TRUE(text.contains(R"(Exec="/opt/My Apps/pin\\"dle\\$1")")) << text.constData();

    EXPECT_FALSE(LoginItem::set(false, store, place));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(store.value(QStringLiteral("loginItem"))->boolValue(), false);
    // Switching off twice is fine: nothing to remove.
    EXPECT_FALSE(LoginItem::set(false, store, place));
}

TEST(LoginItem, AFailedWriteLeavesTheWishAlone) {
    vetra::test::TempDir home;
    VetraStore store(home.file(QStringLiteral("data")));
    // A plain file where the autostart folder should be: nothing can be created under it.
    home.write(QStringLiteral("config/autostart"), "not a folder");
    const LoginItem::Place place{home.file(QStringLiteral("config/autostart")), QStringLiteral("/usr/bin/pindle")};
    EXPECT_FALSE(LoginItem::set(true, store, place));
    EXPECT_EQ(store.value(QStringLiteral("loginItem")), std::nullopt);
    EXPECT_FALSE(LoginItem::isOn(store, place));
}

TEST(LoginItem, UnsetWishFollowsTheDesktop) {
    vetra::test::TempDir home;
    VetraStore store(home.file(QStringLiteral("data")));
    const LoginItem::Place place{home.file(QStringLiteral("autostart")), QStringLiteral("/usr/bin/pindle")};
    home.write(QStringLiteral("autostart/app.pindle.Pindle.desktop"),
               "[Desktop Entry]\nType=Application\nExec=pindle\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(LoginItem::isOn(store, place));
    home.write(QStringLiteral("autostart/app.pindle.Pindle.desktop"), "[Desktop Entry]\nType=Application\nExec=pindle\n");
    EXPECT_TRUE(LoginItem::isOn(store, place));
    EXPECT_EQ(LoginItem::note(), std::nullopt);
}

TEST(LoginItem, TheExecLineKeepsEveryProgramPathOnOneLine) {
    struct Case {
        QString program;
        QByteArray exec;
    };
    const Case cases[] = {
        {QStringLiteral("/usr/bin/pindle"), R"(Exec="/usr/bin/pindle")"},
        {QStringLiteral("/opt/100%/pindle"), R"(Exec="/opt/100%%/pindle")"},
        {QStringLiteral("/opt/a\\b/`pindle`"), R"(Exec="/opt/a\\\\b/\\`pindle\\`")"},
        {QStringLiteral("/opt/new\nline/pindle"), R"(Exec="/opt/new\nline/pindle")"},
        {QStringLiteral("/opt/dos\r\nHidden=true/pindle"), R"(Exec="/opt/dos\r\nHidden=true/pindle")"},
    };
    for (const Case& c : cases) {
        const QList<QByteArray> lines = LoginItem::entryText(c.program).split('\n');
        QList<QByteArray> execs;
        for (const QByteArray& line : lines)
            if (line.startsWith("Exec=")) execs << line;
        EXPECT_EQ(execs, QList<QByteArray>{c.exec}) << qPrintable(c.program);
        // Nothing of the path spills into lines of its own.
        EXPECT_EQ(lines.size(), 10) << qPrintable(c.program);
        EXPECT_FALSE(LoginItem::entryText(c.program).contains('\r')) << qPrintable(c.program);
    }
}

TEST(LoginItem, TheEntryNamesTheAppsIconAndWindowClass) {
    const QByteArray text = LoginItem::entryText(QStringLiteral("/usr/bin/pindle"));
    EXPECT_TRUE(text.contains("\nIcon=app.pindle.Pindle\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nStartupWMClass=Pindle\n")) << text.constData();
    EXPECT_EQ(LoginItem::entryFileName(), "app.pindle.Pindle.desktop");
}

TEST(LoginItem, AnEntryUnderTheEarlierNameCountsAndIsReplaced) {
    vetra::test::TempDir home;
    VetraStore store(home.file(QStringLiteral("data")));
    const LoginItem::Place place{home.file(QStringLiteral("autostart")), QStringLiteral("/usr/bin/pindle")};
    home.write(QStringLiteral("autostart/pindle.desktop"), "[Desktop Entry]\nType=Application\nExec=/old/pindle\n");
    EXPECT_TRUE(LoginItem::systemEnabled(place));
    // Switching on writes the new entry and leaves no second one to start another copy.
    EXPECT_TRUE(LoginItem::set(true, store, place));
    EXPECT_TRUE(home.exists(QStringLiteral("autostart/app.pindle.Pindle.desktop")));
    EXPECT_FALSE(home.exists(QStringLiteral("autostart/pindle.desktop")));
    // Switching off removes both.
    home.write(QStringLiteral("autostart/pindle.desktop"), "[Desktop Entry]\nType=Application\nExec=/old/pindle\n");
    EXPECT_FALSE(LoginItem::set(false, store, place));
    EXPECT_FALSE(home.exists(QStringLiteral("autostart/app.pindle.Pindle.desktop")));
    EXPECT_FALSE(home.exists(QStringLiteral("autostart/pindle.desktop")));
    EXPECT_FALSE(LoginItem::systemEnabled(place));
}

TEST(LoginItem, RefreshPointsAnEnabledEntryAtThisCopy) {
    const QByteArray ours = LoginItem::entryText(QStringLiteral("/usr/bin/pindle"));
    const QByteArray build = LoginItem::entryText(QStringLiteral("/home/me/src/pindle/build/Sources/VetraNative/pindle"));
    const QByteArray disabled = build + "Hidden=true\n";
    struct Case {
        const char* what;
        std::optional<bool> wish;
        QByteArray current; // the entry under the current name ("" for none)
        QByteArray legacy;  // under the earlier name ("" for none)
        bool rewritten;
        QByteArray after; // the current entry afterwards
    };
    const Case cases[] = {
        {"points into a build folder", true, build, "", true, ours},
        {"already this copy's", true, ours, "", false, ours},
        {"only under the earlier name", true, "", build, true, ours},
        {"the user never chose", std::nullopt, build, "", false, build},
        {"switched off in the app", false, build, "", false, build},
        {"hidden in the desktop's settings", true, disabled, "", false, disabled},
        {"removed in the desktop's settings", true, "", "", false, ""},
    };
    for (const Case& c : cases) {
        vetra::test::TempDir home;
        VetraStore store(home.file(QStringLiteral("data")));
        if (c.wish) store.write({{QStringLiteral("loginItem"), JSONValue(*c.wish)}});
        const LoginItem::Place place{home.file(QStringLiteral("autostart")), QStringLiteral("/usr/bin/pindle")};
        if (!c.current.isEmpty()) home.write(QStringLiteral("autostart/app.pindle.Pindle.desktop"), c.current);
        if (!c.legacy.isEmpty()) home.write(QStringLiteral("autostart/pindle.desktop"), c.legacy);
        EXPECT_EQ(LoginItem::refresh(store, place), c.rewritten) << c.what;
        const QString current = QStringLiteral("autostart/app.pindle.Pindle.desktop");
        EXPECT_EQ(home.exists(current) ? home.read(current) : QByteArray(), c.after) << c.what;
        if (c.rewritten) {
            EXPECT_FALSE(home.exists(QStringLiteral("autostart/pindle.desktop"))) << c.what;
        }
    }
}
