// The data page's model and widget over a store in a temporary folder: its rows, the
// export it writes, the sync address it keeps, and the reset plan it shows.
#include "VetraNative/Setup/DataFilesPage.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Sync/DataFolder.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupRowActions.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <sys/stat.h>

using namespace vetra;

namespace {

struct DataPageRig {
    test::TempDir dir;
    test::TempDir elsewhere;
    test::TempDir state; // the state home
    VetraStore store{dir.path()};
    QStringList revealed;
    QStringList vaults;
    std::optional<QString> env;
    int restarts = 0;
    int keyClears = 0;
    bool keyringAgrees = true;
    QString crashLog; // the crash log's path when the test has one
    QString autostart; // the autostart entry's path when the test has one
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
            if (!crashLog.isEmpty()) f.crashLog = {crashLog, QFileInfo::exists(crashLog), 0};
            if (!autostart.isEmpty()) f.autostart = {autostart, QFileInfo::exists(autostart), 0};
            return f;
        };
        d.connections = [] { return QList<DataLocations::Connection>{{QStringLiteral("GitHub"), QStringLiteral("connected")}}; };
        d.now = [] { return 1'741'780'800'000.0; };
        d.reveal = [this](const QString& path) { revealed << path; };
        d.version = QStringLiteral("1.2.3");
        d.pointerPath = elsewhere.file(QStringLiteral("config/Vetra Native/data-folder.json"));
        d.standardDir = dir.path();
        d.envFolder = [this] { return env; };
        d.saveVault = [this](QString folder) -> QCoro::Task<void> {
            vaults << folder;
            co_return;
        };
        d.restart = [this] { ++restarts; };
        d.stateHome = state.path();
        d.clearKeys = [this]() -> QCoro::Task<bool> {
            ++keyClears;
            co_return keyringAgrees;
        };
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

namespace {
DataRow dataPageRow(DataFilesModel& model, DataRowId id) {
    for (const DataRow& r : model.rows())
        if (r.id == id) return r;
    return {};
}

// Answers the setup file picker with one folder and remembers what it was asked.
struct PickerStub {
    std::optional<SetupRowActions::PickRequest> asked;
    std::function<std::optional<QString>(const SetupRowActions::PickRequest&)> was = SetupRowActions::picker;
    explicit PickerStub(std::optional<QString> answer) {
        SetupRowActions::picker = [this, answer](const SetupRowActions::PickRequest& r) {
            asked = r;
            return answer;
        };
    }
    ~PickerStub() { SetupRowActions::picker = was; }
};
} // namespace

// Move asks for a folder through the picker, and the page says the data moves there when
// Pindle starts again, offering the restart; the next start carries the move out.
TEST(DataFilesPage, MoveWaitsForTheRestartItOffers) {
    DataPageRig rig;
    const QString target = rig.elsewhere.file(QStringLiteral("data"));
    QDir().mkpath(target);
    DataFilesPage page(*rig.model);
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("pending-move")));
    {
        PickerStub pick(target);
        page.act(dataPageRow(*rig.model, DataRowId::store), DataAction::move);
        ASSERT_TRUE(pick.asked);
        EXPECT_TRUE(pick.asked->folders);
    }
    EXPECT_EQ(page.said(), QStringLiteral("Pindle moves its data to ") + DataLocations::shortPath(target, QDir::homePath()) +
                               QStringLiteral(" when it starts again."));
    EXPECT_EQ(rig.model->pendingMove(), target);
    EXPECT_TRUE(QFileInfo::exists(rig.store.file())) << "nothing moves while Pindle runs";
    test::turnTheLoop();
    auto* restart = page.findChild<QAbstractButton*>(QStringLiteral("restart"));
    ASSERT_TRUE(restart);
    restart->click();
    EXPECT_EQ(rig.restarts, 1);
    // What the next start does.
    const DataFolder::Settled s = DataFolder::settle(rig.elsewhere.file(QStringLiteral("config/Vetra Native/data-folder.json")), rig.dir.path());
    EXPECT_EQ(s.dir, target);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/vetra-store.json")));
    EXPECT_FALSE(QFileInfo::exists(rig.store.file()));
    // A cancelled picker does nothing; a folder the environment names cannot move.
    {
        PickerStub pick(std::nullopt);
        page.act(dataPageRow(*rig.model, DataRowId::store), DataAction::move);
    }
    rig.env = QStringLiteral("/somewhere");
    EXPECT_EQ(rig.model->moveTo(target),
              (MoveResult{false, QStringLiteral("VETRA_DATA_DIR names Pindle’s data folder, so it cannot move from here.")}));
}

// The notes switches store their setting; Choose vault asks for a folder and saves it as the
// notes vault, sending notes there again.
TEST(DataFilesPage, NotesSwitchesAndChooseVault) {
    DataPageRig rig;
    DataFilesPage page(*rig.model);
    const DataRow notes = dataPageRow(*rig.model, DataRowId::notes);
    page.act(notes, DataAction::notesApp);
    EXPECT_EQ(rig.store.value(QStringLiteral("notesInAppOnly")), JSONValue(true));
    EXPECT_EQ(page.said(), QStringLiteral("Notes stay in Pindle. Nothing is written to Obsidian."));
    page.act(notes, DataAction::notesVault);
    EXPECT_EQ(rig.store.value(QStringLiteral("notesInAppOnly")), JSONValue(false));
    rig.store.write({{QStringLiteral("notesInAppOnly"), JSONValue(true)}});
    const QString vault = rig.elsewhere.file(QStringLiteral("Vault"));
    PickerStub pick(vault);
    page.act(notes, DataAction::choose);
    ASSERT_TRUE(test::waitFor([&] { return !rig.vaults.isEmpty() && !page.said().isEmpty(); }));
    EXPECT_EQ(rig.vaults, QStringList{vault});
    EXPECT_EQ(pick.asked->title, QStringLiteral("Choose your Obsidian vault"));
    EXPECT_EQ(rig.store.value(QStringLiteral("notesInAppOnly")), JSONValue(false));
    // Every action a row offers has its button.
    page.refresh();
    test::turnTheLoop();
    for (const DataRow& r : rig.model->rows())
        for (const DataAction a : r.actions)
            EXPECT_TRUE(page.findChild<QWidget*>(rawValue(r.id))->findChild<QAbstractButton*>(QStringLiteral("action-") + rawValue(a)))
                << rawValue(r.id).toStdString() << " " << rawValue(a).toStdString();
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

namespace {
// Every file and folder below `dir`, as paths relative to it.
QStringList everythingIn(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}
} // namespace

// Erasing asks for a held press; then the keys, every file of the app's and, last, the store
// go, the store emptied in place so the app reads a fresh store at once and keeps nothing
// written to it afterwards, and once the page has said so the app starts again from the welcome.
TEST(DataFilesPage, AHeldEraseRemovesWhatTheResetPlanNamesTheStoreLast) {
    DataPageRig rig;
    rig.crashLog = rig.dir.write(QStringLiteral("state/log.txt"), "crashed once\n");
    // What a run leaves: alarms and timers, the status line's copy, the shelf's icons, the
    // crash log and the scroll trace under the state home.
    rig.dir.write(QStringLiteral("time.json"), R"({"alarms":[{"id":"a","hour":23,"minute":50,"on":true}]})");
    rig.dir.write(QStringLiteral("claude-status.json"), "{}");
    rig.dir.write(QStringLiteral("Favicons/github.com.png"), "png");
    rig.state.write(QStringLiteral("Vetra Native/log.txt"), "crashed\n");
    rig.state.write(QStringLiteral("Vetra Native/log.1.txt"), "crashed before\n");
    rig.state.write(QStringLiteral("Pindle/wheel.log"), "2026-01-01 wheel\n");
    for (const QString& path : DataFolder::ownPaths(rig.dir.path(), rig.state.path()))
        ASSERT_TRUE(QFileInfo::exists(path)) << "the case leaves every file of the table: " << path.toStdString();
    DataFilesPage page(*rig.model);
    HoldButton* erase = page.eraseButton();
    ASSERT_NE(erase, nullptr);
    // Let go early: nothing happens.
    emit erase->pressed();
    EXPECT_TRUE(erase->holding());
    emit erase->released();
    EXPECT_FALSE(erase->holding());
    vetra::test::waitFor([] { return false; }, 1700);
    EXPECT_EQ(rig.keyClears, 0);
    EXPECT_TRUE(QFileInfo::exists(rig.crashLog));
    // Held through: erased.
    emit erase->pressed();
    ASSERT_TRUE(vetra::test::waitFor([&] { return rig.model->erased(); }, 4000));
    EXPECT_EQ(rig.keyClears, 1);
    EXPECT_FALSE(QFileInfo::exists(rig.crashLog));
    EXPECT_EQ(rig.dir.read(QStringLiteral("vetra-store.json")), "{}\n");
    EXPECT_TRUE(rig.store.read().isEmpty()); // the running store reads the empty file
    rig.store.write({{QStringLiteral("tasks"), JSONValue::array({})}});
    EXPECT_TRUE(rig.store.read().isEmpty()) << "nothing of the run writes itself back";
    EXPECT_EQ(rig.dir.read(QStringLiteral("vetra-store.json")), "{}\n");
    ASSERT_TRUE(vetra::test::waitFor([&] {
        for (const QLabel* l : page.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Erased. Pindle starts again now, from the welcome.")) return true;
        return false;
    }));
    // The data folder keeps only the emptied store; the state home keeps the folders alone.
    EXPECT_EQ(everythingIn(rig.dir.path()), (QStringList{QStringLiteral("state"), QStringLiteral("vetra-store.json")}));
    EXPECT_EQ(everythingIn(rig.state.path()), (QStringList{QStringLiteral("Pindle"), QStringLiteral("Vetra Native")}));
    EXPECT_EQ(rig.restarts, 0) << "the words come first";
    ASSERT_TRUE(vetra::test::waitFor([&] { return rig.restarts == 1; }, DataFilesModel::restartAfterMs + 3000));

    // A keyring that keeps the keys is said plainly.
    DataPageRig kept;
    kept.keyringAgrees = false;
    const MoveResult r = QCoro::waitFor(kept.model->erase());
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("the keyring kept the keys"))) << r.message.toStdString();
}

// Opening at login was switched on: the reset plan names the autostart entry among what goes,
// and the erase takes it, so the erased app neither opens at the next login nor shows the
// switch on.
TEST(DataFilesPage, EraseListsAndRemovesTheAutostartEntry) {
    DataPageRig rig;
    rig.autostart = rig.elsewhere.write(QStringLiteral("config/autostart/pindle.desktop"), "[Desktop Entry]\n");
    const ResetPlan plan = rig.model->plan();
    const QString said = QStringLiteral("The autostart entry ") + rig.autostart + QStringLiteral(", so Pindle no longer opens at login");
    EXPECT_TRUE(plan.erases.contains(said)) << plan.erases.join(u'|').toStdString();
    for (const QString& kept : plan.keeps) EXPECT_FALSE(kept.contains(QStringLiteral("autostart")));
    ASSERT_TRUE(QCoro::waitFor(rig.model->erase()).ok);
    EXPECT_FALSE(QFileInfo::exists(rig.autostart));
    // With no entry, the plan says nothing of one.
    for (const QString& gone : rig.model->plan().erases) EXPECT_FALSE(gone.contains(QStringLiteral("autostart")));
}

// The general page's data section reads the data model of the setup model it is built over:
// each setup model has its own, and it goes with that model.
TEST(DataFilesPage, TheGeneralPageReadsItsSetupModelsOwnDataModel) {
    auto first = std::make_unique<SetupModel>();
    SetupModel second;
    const QPointer<DataFilesModel> firstData(&first->dataFiles());
    EXPECT_NE(firstData.data(), &second.dataFiles()) << "two setup models share no data model";
    for (SetupModel* model : {first.get(), &second}) {
        std::unique_ptr<QWidget> page(SetupPageViews::general(*model, nullptr));
        auto* data = page->findChild<DataFilesPage*>();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(&data->model(), &model->dataFiles());
    }
    first.reset();
    EXPECT_TRUE(firstData.isNull()) << "the data model went with its setup model";
}

// The data page reads and writes the store it is given, never the process's own: the facts it
// gathers, and the notes switch of a setup model's data model over the run's store.
TEST(DataFilesPage, ReadsAndWritesOnlyTheStoreItIsGiven) {
    test::TempDir dir;
    VetraStore own(dir.path());
    const QString key = QStringLiteral("notesInAppOnly");
    VetraStore::shared().write({{key, JSONValue(false)}});
    own.write({{key, JSONValue(true)}});
    EXPECT_TRUE(DataFilesModel::gather(nullptr, own).obsidian.inAppOnly);
    EXPECT_FALSE(DataFilesModel::gather(nullptr, VetraStore::shared()).obsidian.inAppOnly);

    SetupModel::Deps deps;
    deps.store = &own;
    SetupModel setup(deps);
    ASSERT_TRUE(setup.dataFiles().keepNotesInApp(false).ok);
    EXPECT_EQ(own.value(key), JSONValue(false));
    ASSERT_TRUE(setup.dataFiles().keepNotesInApp(true).ok);
    EXPECT_EQ(own.value(key), JSONValue(true));
    EXPECT_EQ(VetraStore::shared().value(key), JSONValue(false)) << "the process's store is not the run's";
}
