// Showing a file in the desktop's file manager on a private session bus: a stand-in
// org.freedesktop.FileManager1 on a connection of its own, and the folder opening instead
// when no file manager can answer.
#include "VetraNative/Platform/BusNames.h"
#include "VetraNative/Platform/FileManager.h"

#include "Support/BusStandIn.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QDesktopServices>
#include <QUrl>

using namespace vetra;
using test::waitFor;

namespace {

class FileManagerStandIn : public test::BusStandIn {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FileManagerStandIn()
        : BusStandIn(QStringLiteral("file-manager"), QStringLiteral("org.freedesktop.FileManager1"),
                     QStringLiteral("/org/freedesktop/FileManager1")) {}
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// Where the desktop would open a local link.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(FileManager, TheRunningFileManagerShowsTheFileByItsEncodedLink) {
    FileManagerStandIn standIn;
    ASSERT_TRUE(standIn.serve());
    FolderOpener folders;
    FileManager::reveal(QStringLiteral("/tmp/shelf files/a b.pdf"));
    ASSERT_TRUE(waitFor([&] { return !standIn.shown.isEmpty(); }));
    EXPECT_EQ(standIn.shown, QList<QStringList>{{QStringLiteral("file:///tmp/shelf%20files/a%20b.pdf")}});
    test::turnTheLoop();
    EXPECT_TRUE(folders.opened.isEmpty()) << "the file manager answered";
}

TEST(FileManager, WithoutAFileManagerTheFolderOpens) {
    // A machine with a file manager installed can start one on any bus.
    if (BusNames::answers(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager can be started on this bus";
    FolderOpener folders;
    FileManager::reveal(QStringLiteral("/tmp/shelf files/a b.pdf"));
    ASSERT_TRUE(waitFor([&] { return !folders.opened.isEmpty(); }));
    EXPECT_EQ(folders.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/shelf files"))});
}

#include "FileManagerTest.moc"
