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
    const QString entry = home.file(QStringLiteral("config/autostart/pindle.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(LoginItem::systemEnabled(place));
    EXPECT_EQ(store.value(QStringLiteral("loginItem"))->boolValue(), true);
    // The program path survives the desktop entry's quoting rules.
    const QByteArray text = home.read(QStringLiteral("config/autostart/pindle.desktop"));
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
    home.write(QStringLiteral("autostart/pindle.desktop"),
               "[Desktop Entry]\nType=Application\nExec=pindle\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(LoginItem::isOn(store, place));
    home.write(QStringLiteral("autostart/pindle.desktop"), "[Desktop Entry]\nType=Application\nExec=pindle\n");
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
        EXPECT_EQ(lines.size(), 8) << qPrintable(c.program);
        EXPECT_FALSE(LoginItem::entryText(c.program).contains('\r')) << qPrintable(c.program);
    }
}
