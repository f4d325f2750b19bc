#include "VetraNative/Setup/DataFilesPage.h"

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Connections/Vault.h"
#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/DiagnosticsLog.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Sync/DataFolder.h"
#include "VetraCore/Bots/BotsBridge.h"
#include "VetraNative/Bots/DuzaZedApp.h"
#include "VetraNative/Support/BuildInfo.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Connections/SecretServiceSlot.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupRowActions.h"
#include "VetraNative/Shell/LoginItem.h"
#include "VetraNative/Shell/Restart.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vetra {

namespace dataFilesDetail {

QString xdg(const char* name, const QString& fallback) {
    return Env::current(QString::fromLatin1(name)).value_or(QDir::homePath() + fallback);
}

// Coloured again at every change of look: the page outlives a switch between light and dark.
QLabel* text(const QString& words, double size, double weight, const QString& token, QWidget* parent,
             Theme::Face face = Theme::Face::text) {
    auto* l = new SetupText(words, face, size, weight, token, parent, true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace dataFilesDetail

using namespace dataFilesDetail;

DataFilesModel::DataFilesModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    Q_ASSERT(deps_.store);
    Connections* hub = deps_.hub;
    VetraStore* store = deps_.store;
    if (!deps_.facts)
        deps_.facts = [hub, store, tasks = deps_.desktopTaskList] {
            DataFacts f = gather(hub, *store);
            f.desktopTaskList = tasks && tasks();
            return f;
        };
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.reveal) deps_.reveal = [](const QString& path) { FileManager::reveal(path); };
    if (deps_.pointerPath.isEmpty()) deps_.pointerPath = DataFolder::userPointerPath();
    if (deps_.standardDir.isEmpty()) deps_.standardDir = VetraStore::standardDir();
    if (deps_.stateHome.isEmpty()) deps_.stateHome = xdg("XDG_STATE_HOME", QStringLiteral("/.local/state"));
    if (!deps_.envFolder) deps_.envFolder = [] { return Env::current(QStringLiteral("VETRA_DATA_DIR")); };
    if (!deps_.saveVault)
        deps_.saveVault = [hub](QString folder) -> QCoro::Task<void> {
            if (!hub) co_return;
            const QList<ConnectionView> saved = co_await hub->chooseVault(folder);
            Q_UNUSED(saved);
        };
    if (!deps_.restart) deps_.restart = [] { Restart::request(); };
    if (!deps_.clearKeys)
        deps_.clearKeys = [hub]() -> QCoro::Task<bool> {
            if (!hub) co_return true;
            const bool cleared = co_await hub->eraseKeys();
            co_return cleared;
        };
}

DataFilesModel::Deps DataFilesModel::forApp(Connections& hub, VetraStore& store) {
    Deps d;
    d.store = &store;
    d.hub = &hub;
    d.version = BuildInfo::version();
    d.connections = [h = &hub] {
        QList<DataLocations::Connection> out;
        for (const ConnectionView& v : h->list()) out.append({v.name, rawValue(v.state)});
        return out;
    };
    return d;
}

DataFacts DataFilesModel::gather(Connections* hub, VetraStore& store) {
    DataFacts f;
    f.home = QDir::homePath();
    f.userData = xdg("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    f.dataDir = VetraStore::defaultDir();
    const bool fromEnv = !Env::value(QStringLiteral("VETRA_DATA_DIR")).value_or(QString()).trimmed().isEmpty();
    f.dataDirIsDefault = !fromEnv && DataFolder::started().dir.isEmpty();
    if (fromEnv && !QDir(f.dataDir).exists()) f.dataDirMissing = f.dataDir;
    if (!fromEnv) f.dataDirMissing = DataFolder::started().missing;
    f.store = DataFiles::fileFact(QDir(f.dataDir).filePath(VetraStore::fileName()));
    // The keys live in the desktop's keyring: in the collection its default alias names, whose
    // file is shown where GNOME Keyring keeps one. With no default keyring yet there is none:
    // the first save makes it.
    const SecretServiceSlot::DefaultKeyring seen = SecretServiceSlot::defaultKeyring();
    const QString file = SecretServiceSlot::keyringFile(seen.collection, f.userData);
    const FileFact found = file.isEmpty() ? FileFact{} : DataFiles::fileFact(file);
    const FileFact keyring = found.exists ? found : FileFact{};
    const Setup::KeyPlace place = SetupModel::keyPlace();
    qint64 keys = 0;
    const bool available = place == Setup::KeyPlace::keyring || place == Setup::KeyPlace::newKeyring;
    if (hub) {
        Vault& vault = hub->vault();
        if (!vault.waiting())
            for (const QString& key : vault.keys())
                if (vault.source(key) == ValueSource::vault) ++keys;
        for (const ConnectionView& v : hub->list())
            if (v.google && v.google->signedIn) f.googleToken = {QStringLiteral("the keyring item \"google-tokens\""), true, 0};
    }
    f.vault = VaultFact::of(keyring, keys, available);
    f.vault.newKeyring = place == Setup::KeyPlace::newKeyring;
    f.vault.exists = keys > 0;
    f.obsidian.vault = hub ? NotesVault::vaultDir(*hub) : QDir::homePath() + QStringLiteral("/Documents/Obsidian Vault");
    f.obsidian.chosen = f.obsidian.vault != QDir::homePath() + QStringLiteral("/Documents/Obsidian Vault");
    f.obsidian.exists = QDir(f.obsidian.vault).exists();
    f.obsidian.notesDir = f.obsidian.vault + QStringLiteral("/Vetra/Notes");
    f.obsidian.inAppOnly = store.value(QStringLiteral("notesInAppOnly")) == JSONValue(true);
    // Where the bots hub reads and writes it: the setting, else the data home's own.
    const QString bridge =
        BotsBridgeRules::bridgePath(hub ? DuzaZedApp::bridgeSetting(*hub) : std::nullopt, f.home, DuzaZedApp::dataHome());
    f.bridge = BridgeFact::of(DataFiles::fileFact(bridge), true);
    f.crashLog = DataFiles::fileFact(DiagnosticsLog::defaultPath());
    const LoginItem::Place login = LoginItem::defaultPlace();
    f.autostart = DataFiles::fileFact(QDir(login.autostartDir).filePath(LoginItem::entryFileName()));
    f.sync.apiUrl = SyncService::address().value_or(QStringLiteral("off"));
    const SyncState state = SyncState::from(store.value(SyncState::storeKey()), [] { return QString(); });
    f.sync.lastSuccessAt = state.lastSuccessAt;
    f.sync.lastError = state.lastError;
    return f;
}

QList<DataRow> DataFilesModel::rows() const { return DataLocations::dataRows(deps_.facts(), deps_.now()); }

ResetPlan DataFilesModel::plan() const { return DataLocations::resetPlan(deps_.facts()); }

MoveResult DataFilesModel::exportTo(const QString& folder) {
    const double now = deps_.now();
    const QList<DataLocations::Connection> connections = deps_.connections ? deps_.connections() : QList<DataLocations::Connection>{};
    const JSONValue doc = DataLocations::exportPayload(deps_.store->read(), deps_.version, JSDate::iso(now), connections);
    const MoveResult r = DataFiles::writeExport(QDir(folder).filePath(DataLocations::exportFileName(now, LocalCal::current())), doc);
    emit changed();
    return r;
}

void DataFilesModel::reveal(const DataRow& row) {
    const DataFacts f = deps_.facts();
    switch (row.id) {
    case DataRowId::store: deps_.reveal(f.store.path); break;
    case DataRowId::vault: deps_.reveal(f.vault.path); break;
    case DataRowId::notes: deps_.reveal(f.obsidian.notesDir); break;
    case DataRowId::bridge: deps_.reveal(f.bridge.path); break;
    case DataRowId::crash: deps_.reveal(f.crashLog.path); break;
    case DataRowId::token:
    case DataRowId::sync: break;
    }
}

QString DataFilesModel::syncAddress() const {
    const auto v = deps_.store->value(SyncService::settingKey());
    return v ? v->string().value_or(QString()) : QString();
}

MoveResult DataFilesModel::setSyncAddress(const QString& address) {
    const QString a = address.trimmed();
    if (!a.isEmpty() && !SyncService::address(std::nullopt, a))
        return {false, QStringLiteral("That address cannot be used: it must be https, or plain http to this computer.")};
    deps_.store->write({{SyncService::settingKey(), a}});
    emit changed();
    return {true, a.isEmpty() ? QStringLiteral("Sync is off.") : QStringLiteral("Saved. Sync uses it from the next start.")};
}

MoveResult DataFilesModel::moveTo(const QString& folder) {
    if (deps_.envFolder())
        return {false, QStringLiteral("VETRA_DATA_DIR names Pindle’s data folder, so it cannot move from here.")};
    const MoveResult r = DataFolder::ask(deps_.pointerPath, folder, deps_.facts().dataDir, deps_.standardDir);
    emit changed();
    return r;
}

MoveResult DataFilesModel::moveToDefault() {
    // The standard folder is the app's own to make.
    if (!deps_.envFolder()) makePrivateFolder(deps_.standardDir);
    return moveTo(deps_.standardDir);
}

std::optional<QString> DataFilesModel::pendingMove() const {
    return DataFolder::pending(deps_.pointerPath, deps_.standardDir);
}

std::optional<QString> DataFilesModel::lastMove() const { return DataFolder::lastMove(deps_.pointerPath); }

QCoro::Task<std::optional<MoveResult>> DataFilesModel::chooseVault() {
    QPointer<DataFilesModel> self(this);
    const auto folder = SetupRowActions::pickPath(QStringLiteral("vault"));
    if (!folder || !self) co_return std::nullopt;
    // Notes go to the chosen vault from now on, not into the app only.
    deps_.store->write({{QStringLiteral("notesInAppOnly"), JSONValue(false)}});
    const auto save = deps_.saveVault;
    co_await save(*folder);
    if (!self) co_return std::nullopt;
    emit changed();
    co_return MoveResult{true, QStringLiteral("Notes go to ") + shortPath(*folder) + QStringLiteral(" from now on.")};
}

MoveResult DataFilesModel::keepNotesInApp(bool inApp) {
    deps_.store->write({{QStringLiteral("notesInAppOnly"), JSONValue(inApp)}});
    emit changed();
    return {true, inApp ? QStringLiteral("Notes stay in Pindle. Nothing is written to Obsidian.")
                        : QStringLiteral("Notes go to your Obsidian vault again.")};
}

void DataFilesModel::restart() { deps_.restart(); }

QString DataFilesModel::keyringWaitSentence() {
    return QStringLiteral("Waiting for the desktop keyring to clear the keys saved in Setup. If it asks to be "
                          "unlocked, Pindle erases the rest once you answer.");
}

QCoro::Task<MoveResult> DataFilesModel::erase() {
    if (erasing_) co_return MoveResult{false, keyringWaitSentence()};
    QPointer<DataFilesModel> self(this);
    const DataFacts f = deps_.facts();
    erasing_ = true;
    emit changed();
    const auto clearKeys = deps_.clearKeys;
    const bool keys = co_await clearKeys();
    if (!self) co_return MoveResult{false, QString()};
    erasing_ = false;
    // Every file of the app's, as the data folder's table lists them, but the store; a cache
    // folder goes with everything in it.
    QStringList files = DataFolder::ownPaths(f.dataDir, deps_.stateHome).mid(1);
    if (!files.contains(f.crashLog.path)) files << f.crashLog.path;
    if (!f.crashLog.path.isEmpty() && !files.contains(DiagnosticsLog::previousPath(f.crashLog.path)))
        files << DiagnosticsLog::previousPath(f.crashLog.path);
    // Left behind, the entry would open the erased app at the next login and General would
    // show opening at login on.
    if (!f.autostart.path.isEmpty()) files << f.autostart.path;
    const DataFiles::Ops removal{[](const QString& path) {
        return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively()
                                                                         : QFile::remove(path);
    }};
    DataFiles::eraseFiles(files, removal);
    // The store last: emptied in one step, never removed under the running app's feet, and
    // empty for good in this run.
    if (const int error = deps_.store->erase()) {
        emit changed();
        co_return MoveResult{false, QStringLiteral("Pindle’s data could not be erased: ") + qt_error_string(error)};
    }
    erased_ = keys ? QStringLiteral("Erased. Pindle starts again now, from the welcome.")
                   : QStringLiteral("Pindle’s data is erased, but the keyring kept the keys saved in Setup. "
                                    "Pindle starts again now.");
    // What the run still holds goes with it: the app starts again once the words are read.
    QTimer::singleShot(restartAfterMs, this, [this] { deps_.restart(); });
    emit changed();
    co_return MoveResult{true, erased_};
}

HoldButton::HoldButton(const QString& title, int holdMs, QWidget* parent)
    : QPushButton(title, parent), timer_(new QTimer(this)), frames_(new QTimer(this)), holdMs_(holdMs) {
    timer_->setSingleShot(true);
    frames_->setInterval(16);
    connect(frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(this, &QPushButton::pressed, this, [this] {
        since_.start();
        timer_->start(holdMs_);
        frames_->start();
    });
    connect(this, &QPushButton::released, this, [this] {
        timer_->stop();
        frames_->stop();
        since_.invalidate();
        update();
    });
    connect(timer_, &QTimer::timeout, this, [this] {
        frames_->stop();
        since_.invalidate();
        update();
        emit held();
    });
}

bool HoldButton::holding() const { return timer_->isActive(); }

double HoldButton::progress() const {
    if (!holding() || !since_.isValid()) return 0;
    return std::clamp(double(since_.elapsed()) / std::max(1, holdMs_), 0.0, 1.0);
}

void HoldButton::paintEvent(QPaintEvent* e) {
    QPushButton::paintEvent(e);
    const double p = progress();
    if (p <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = TokenStyle::resolved(QStringLiteral("ink-pink"), ThemeController::shared().current());
    fill.setAlphaF(0.35);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setClipPath(shape);
    painter.fillRect(QRectF(r.left(), r.top(), r.width() * p, r.height()), fill);
}

QString DataFilesModel::shortPath(const QString& path) const {
    return DataLocations::shortPath(path, deps_.facts().home);
}

// ---- page ----

DataFilesPage::DataFilesPage(DataFilesModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("data-files"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(text(QStringLiteral("Your data"), 20, 600, QStringLiteral("ink"), this, Theme::Face::display));
    rows_ = new QVBoxLayout();
    rows_->setSpacing(14);
    column->addLayout(rows_);

    auto* sync = new QHBoxLayout();
    auto* field = new PindleField(QStringLiteral("https://your-sync-server"), QStringLiteral("arrow.triangle.2.circlepath"), {}, this);
    field->setAccessibleName(QStringLiteral("Sync server address"));
    address_ = field->input();
    address_->setText(model_.syncAddress());
    auto* save = new QPushButton(QStringLiteral("Save address"), this);
    auto* exportButton = new QPushButton(QStringLiteral("Export…"), this);
    kitButton(save, PindleButton::Kind::soft, true);
    kitButton(exportButton, PindleButton::Kind::primary, true);
    sync->addWidget(field, 1);
    sync->addWidget(save);
    sync->addWidget(exportButton);
    column->addLayout(sync);
    said_ = text(QString(), 12, 500, QStringLiteral("muted-deep"), this);
    column->addWidget(said_);
    connect(save, &QPushButton::clicked, this, [this] { said_->setText(model_.setSyncAddress(address_->text()).message); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Export to"), QDir::homePath());
        if (!folder.isEmpty()) said_->setText(model_.exportTo(folder).message);
    });
    connect(&model_, &DataFilesModel::changed, this, [this] { refresh(); });
    refresh();
}

QString DataFilesPage::said() const { return said_->text(); }

namespace dataFilesDetail {

// A button's words for each action a row offers.
QString actionTitle(DataAction action) {
    switch (action) {
    case DataAction::reveal: return QStringLiteral("Show");
    case DataAction::move: return QStringLiteral("Move…");
    case DataAction::defaultFolder: return QStringLiteral("Use the default");
    case DataAction::choose: return QStringLiteral("Choose vault…");
    case DataAction::notesApp: return QStringLiteral("Keep in Pindle");
    case DataAction::notesVault: return QStringLiteral("Send to Obsidian");
    }
    return {};
}

} // namespace dataFilesDetail

QWidget* DataFilesPage::rowView(const DataRow& r) {
    auto* row = new QWidget(this);
    row->setObjectName(rawValue(r.id));
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* head = new QHBoxLayout();
    head->addWidget(text(r.title, 14, 600, QStringLiteral("ink"), row));
    if (!r.size.isEmpty()) head->addWidget(text(r.size, 12, 500, QStringLiteral("muted-deep"), row));
    head->addStretch(1);
    for (const DataAction action : r.actions) {
        auto* b = new QPushButton(actionTitle(action), row);
        b->setObjectName(QStringLiteral("action-") + rawValue(action));
        kitButton(b, PindleButton::Kind::soft, true);
        connect(b, &QPushButton::clicked, this, [this, r, action] { act(r, action); });
        head->addWidget(b);
    }
    v->addLayout(head);
    v->addWidget(text(r.what, 12, 500, QStringLiteral("muted-deep"), row));
    if (!r.shown.isEmpty()) v->addWidget(text(r.shown, 11, 500, QStringLiteral("ink"), row, Theme::Face::mono));
    if (r.note) v->addWidget(text(*r.note, 12, 500, QStringLiteral("muted-deep"), row));
    if (r.id != DataRowId::store) return row;
    // The folder changes only when Pindle starts again: say so, and offer the start.
    if (const auto why = model_.lastMove()) v->addWidget(text(*why, 12, 500, QStringLiteral("ink-pink"), row));
    if (const auto to = model_.pendingMove()) {
        auto* next = new QWidget(row);
        next->setObjectName(QStringLiteral("pending-move"));
        auto* h = new QHBoxLayout(next);
        h->setContentsMargins(0, 4, 0, 0);
        h->addWidget(text(QStringLiteral("Pindle moves its data to ") + model_.shortPath(*to) +
                              QStringLiteral(" when it starts again."),
                          12, 600, QStringLiteral("ink"), next),
                     1);
        auto* restart = new QPushButton(QStringLiteral("Restart now"), next);
        restart->setObjectName(QStringLiteral("restart"));
        kitButton(restart, PindleButton::Kind::primary, true);
        connect(restart, &QPushButton::clicked, this, [this] { model_.restart(); });
        h->addWidget(restart);
        v->addWidget(next);
    }
    return row;
}

void DataFilesPage::act(const DataRow& row, DataAction action) {
    switch (action) {
    case DataAction::reveal: model_.reveal(row); return;
    case DataAction::move:
        if (const auto folder = SetupRowActions::pickPath(QStringLiteral("datadir")))
            said_->setText(model_.moveTo(*folder).message);
        return;
    case DataAction::defaultFolder: said_->setText(model_.moveToDefault().message); return;
    case DataAction::notesApp: said_->setText(model_.keepNotesInApp(true).message); return;
    case DataAction::notesVault: said_->setText(model_.keepNotesInApp(false).message); return;
    case DataAction::choose: {
        QPointer<DataFilesPage> self(this);
        QPointer<DataFilesModel> model(&model_);
        [](QPointer<DataFilesPage> page, QPointer<DataFilesModel> m) -> QCoro::Task<> {
            if (!m) co_return;
            auto pending = m->chooseVault();
            const std::optional<MoveResult> r = co_await std::move(pending);
            if (page && r) page->said_->setText(r->message);
        }(self, model);
        return;
    }
    }
}

void DataFilesPage::refresh() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const DataRow& r : model_.rows()) rows_->addWidget(rowView(r));
    const ResetPlan plan = model_.plan();
    auto* reset = new QWidget(this);
    reset->setObjectName(QStringLiteral("reset-plan"));
    auto* v = new QVBoxLayout(reset);
    v->setContentsMargins(0, 6, 0, 0);
    v->addWidget(text(QStringLiteral("A reset erases"), 13, 600, QStringLiteral("ink"), reset));
    for (const QString& s : plan.erases) v->addWidget(text(QStringLiteral("• ") + s, 12, 500, QStringLiteral("muted-deep"), reset));
    v->addWidget(text(QStringLiteral("and keeps"), 13, 600, QStringLiteral("ink"), reset));
    for (const QString& s : plan.keeps) v->addWidget(text(QStringLiteral("• ") + s, 12, 500, QStringLiteral("muted-deep"), reset));
    // Erasing cannot be undone: it asks for a held press, not a click.
    auto* act = new QHBoxLayout();
    act->setContentsMargins(0, 6, 0, 0);
    if (model_.erased()) {
        erase_ = nullptr;
        act->addWidget(text(model_.erasedSaid(), 12, 600, QStringLiteral("ink"), reset), 1);
    } else if (model_.erasing()) {
        erase_ = nullptr;
        act->addWidget(text(DataFilesModel::keyringWaitSentence(), 12, 600, QStringLiteral("ink"), reset), 1);
    } else {
        act->addWidget(text(QStringLiteral("Hold the button to erase. Pindle then starts again."), 12, 500,
                            QStringLiteral("muted-deep"), reset),
                       1);
        erase_ = new HoldButton(QStringLiteral("Hold to erase"), 1500, reset);
        erase_->setObjectName(QStringLiteral("erase"));
        kitButton(erase_, PindleButton::Kind::soft, true);
        // Done, it is said beside the restart; a failure is said under the page.
        connect(erase_, &HoldButton::held, this, [this] {
            [](QPointer<DataFilesPage> page, QPointer<DataFilesModel> model) -> QCoro::Task<> {
                if (!model) co_return;
                auto pending = model->erase();
                const MoveResult r = co_await std::move(pending);
                if (page && !r.ok && !r.message.isEmpty()) page->said_->setText(r.message);
            }(this, &model_);
        });
        act->addWidget(erase_);
    }
    v->addLayout(act);
    rows_->addWidget(reset);
}

} // namespace vetra
