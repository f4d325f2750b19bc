// The data page's model and widget over a store in a temporary folder: its rows, the
// export it writes, the sync address it keeps, and the reset plan it shows.
#include "VetraNative/Setup/DataFilesPage.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <sys/stat.h>

using namespace vetra;

namespace {

struct DataPageRig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    QStringList revealed;
    std::unique_ptr<DataFilesModel> model;

    DataPageRig() {
        store.write({{QStringLiteral("tasks"), JSONValue::array({JSONValue::object({{"title", "a/b"}})})},
                     {QStringLiteral("sync"), JSONValue::object({{"deviceId", "d"}})},
                     {QStringLiteral("connectionTests"), JSONObject()}});
        DataFilesModel::Deps d;
        d.store = &store;
        d.facts = [this] {
            DataFacts f;
            f.home = dir.path();
            f.dataDir = dir.path();
            f.store = {store.file(), true, 2048};
            f.sync = {QStringLiteral("off"), std::nullopt, std::nullopt};
            return f;
        };
        d.connections = [] { return QList<DataLocations::Connection>{{QStringLiteral("GitHub"), QStringLiteral("connected")}}; };
        d.now = [] { return 1'741'780'800'000.0; };
        d.reveal = [this](const QString& path) { revealed << path; };
        d.version = QStringLiteral("1.2.3");
        model = std::make_unique<DataFilesModel>(std::move(d));
    }
};

} // namespace

TEST(DataFilesPage, RowsRevealAndTheResetPlan) {
    DataPageRig rig;
    const auto rows = rig.model->rows();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[1].shown, QStringLiteral("~/vetra-store.json"));
    rig.model->reveal(rows[1]);
    EXPECT_EQ(rig.revealed, QStringList{rig.store.file()});
    DataFilesPage page(*rig.model);
    for (const char* id : {"vault", "store", "notes", "token", "bridge", "sync", "crash", "reset-plan"})
        EXPECT_TRUE(page.findChild<QWidget*>(QString::fromUtf8(id))) << id;
    QStringList texts;
    for (const QLabel* l : page.findChild<QWidget*>(QStringLiteral("reset-plan"))->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("• Every key and token saved in Setup")));
}

TEST(DataFilesPage, ExportsThePrivateDocument) {
    DataPageRig rig;
    const MoveResult r = rig.model->exportTo(rig.dir.path());
    const QString path = rig.dir.file(QStringLiteral("vetra-export-2025-03-12.json"));
    EXPECT_EQ(r, (MoveResult{true, QStringLiteral("Exported to ") + path + QLatin1Char('.')}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const JSONValue doc = *JSONValue::parse(file.readAll());
    EXPECT_EQ(doc[QStringLiteral("app")], JSONValue("1.2.3"));
    EXPECT_EQ(doc[QStringLiteral("data")]->members().keys(), QStringList{"tasks"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(rig.model->exportTo(rig.dir.file(QStringLiteral("missing"))).ok);
}

TEST(DataFilesPage, KeepsOnlyASafeSyncAddress) {
    DataPageRig rig;
    EXPECT_FALSE(rig.model->setSyncAddress(QStringLiteral("http://sync.example.com")).ok);
    EXPECT_FALSE(rig.store.value(SyncService::settingKey()));
    EXPECT_TRUE(rig.model->setSyncAddress(QStringLiteral(" https://sync.example.com ")).ok);
    EXPECT_EQ(rig.model->syncAddress(), QStringLiteral("https://sync.example.com"));
    EXPECT_EQ(rig.model->setSyncAddress(QString()).message, QStringLiteral("Sync is off."));
}

// The page as it draws, light and dark; saved for a look when VETRA_SHOTS names a folder.
TEST(DataFilesPage, Pictures) {
    DataPageRig rig;
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        DataFilesPage page(*rig.model);
        page.resize(640, page.sizeHint().height());
        QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(TokenStyle::resolved(QStringLiteral("ground"), ThemeController::shared().current()));
        page.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_GT(page.sizeHint().height(), 400);
        if (const auto dirName = qEnvironmentVariable("VETRA_SHOTS"); !dirName.isEmpty()) {
            QDir().mkpath(dirName);
            image.save(dirName + (pref == ThemePref::light ? QStringLiteral("/data-page-light.png") : QStringLiteral("/data-page-dark.png")));
        }
    }
    ThemeController::shared().choose(ThemePref::light);
}
