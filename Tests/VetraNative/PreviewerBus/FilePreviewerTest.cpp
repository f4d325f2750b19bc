// The desktop's file previewer on a private session bus: a stand-in previewer service on a
// connection of its own, and the shelf's preview falling back to the default application
// when no previewer is on the bus.
#include "VetraNative/Notch/ShelfPreview.h"
#include "VetraNative/Platform/FilePreviewer.h"

#include "Support/BusStandIn.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QDBusConnectionInterface>

using namespace vetra;
using test::waitFor;

namespace {

class StandIn : public test::BusStandIn {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.NautilusPreviewer")
public:
    StandIn()
        : BusStandIn(QStringLiteral("previewer"), QStringLiteral("org.gnome.NautilusPreviewer"),
                     QStringLiteral("/org/gnome/NautilusPreviewer")) {}
    QStringList shown;
    int closes = 0;

public slots:
    void ShowFile(const QString& uri, int, bool) { shown << uri; }
    void Close() { ++closes; }
};

QUrl local(const QString& name) { return QUrl::fromLocalFile(QStringLiteral("/tmp/shelf files/") + name); }

} // namespace

TEST(FilePreviewer, TheRunningPreviewerShowsTheFileAndClosesOnRequest) {
    StandIn standIn;
    ASSERT_TRUE(standIn.serve());
    NautilusPreviewer previewer;
    ASSERT_TRUE(waitFor([&] { return previewer.available(); }));
    QList<QUrl> opened;
    ShelfPreview look(&previewer, [&](const QUrl& u) { opened << u; });
    look.show({local(QStringLiteral("a b.pdf")), local(QStringLiteral("c.png"))}, 5);
    EXPECT_TRUE(look.visible());
    EXPECT_EQ(look.current(), 1); // clamped into the list
    ASSERT_TRUE(waitFor([&] { return !standIn.shown.isEmpty(); }));
    EXPECT_EQ(standIn.shown, QStringList{QStringLiteral("file:///tmp/shelf%20files/c.png")});
    look.close();
    ASSERT_TRUE(waitFor([&] { return standIn.closes == 1; }));
    EXPECT_FALSE(look.visible());
    EXPECT_TRUE(opened.isEmpty());
    // Only files are handed to the previewer.
    EXPECT_FALSE(previewer.show(QUrl(QStringLiteral("https://example.com/"))));
}

TEST(FilePreviewer, WithoutAPreviewerOnTheBusTheFileOpensInstead) {
    NautilusPreviewer previewer;
    // A machine with the previewer installed can start it on any bus.
    if (previewer.available()) GTEST_SKIP() << "a previewer can be started on this bus";
    QList<QUrl> opened;
    ShelfPreview look(&previewer, [&](const QUrl& u) { opened << u; });
    look.show({local(QStringLiteral("a.pdf"))}, 0);
    EXPECT_FALSE(look.visible());
    EXPECT_EQ(opened, QList<QUrl>{local(QStringLiteral("a.pdf"))});
    look.show({}, 0); // nothing to preview
    EXPECT_EQ(opened.size(), 1);
}

#include "FilePreviewerTest.moc"
