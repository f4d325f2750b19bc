#include "VetraNative/Setup/DataFilesPage.h"

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Connections/Vault.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Support/BuildInfo.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vetra {

namespace dataFilesDetail {

QString xdg(const char* name, const QString& fallback) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QDir::homePath() + fallback : v;
}

QLabel* text(const QString& words, double size, double weight, const QString& token, QWidget* parent,
             Theme::Face face = Theme::Face::text) {
    auto* l = new QLabel(words, parent);
    l->setFont(Theme::font(face, size, weight));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, TokenStyle::resolved(token, ThemeController::shared().current()));
    l->setPalette(p);
    return l;
}

} // namespace dataFilesDetail

using namespace dataFilesDetail;

DataFilesModel::DataFilesModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.store) deps_.store = &VetraStore::shared();
    if (!deps_.facts) deps_.facts = [] { return gather(); };
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
    if (!deps_.reveal) deps_.reveal = [](const QString& path) { FileManager::reveal(path); };
}

DataFilesModel& DataFilesModel::shared() {
    static DataFilesModel* model = [] {
        Deps d;
        d.version = BuildInfo::version();
        d.connections = [] {
            QList<DataLocations::Connection> out;
            for (const ConnectionView& v : ConnectionsHub::shared().list()) out.append({v.name, rawValue(v.state)});
            return out;
        };
        return new DataFilesModel(std::move(d));
    }();
    return *model;
}

DataFacts DataFilesModel::gather() {
    DataFacts f;
    f.home = QDir::homePath();
    f.userData = xdg("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    f.dataDir = VetraStore::defaultDir();
    f.dataDirIsDefault = Env::value(QStringLiteral("VETRA_DATA_DIR")).value_or(QString()).trimmed().isEmpty();
    if (!f.dataDirIsDefault && !QDir(f.dataDir).exists()) f.dataDirMissing = f.dataDir;
    f.store = DataFiles::fileFact(QDir(f.dataDir).filePath(VetraStore::fileName()));
    // The keys live in the desktop's keyring (the Secret Service's login collection).
    const FileFact keyring = DataFiles::fileFact(f.userData + QStringLiteral("/keyrings/login.keyring"));
    Vault& vault = ConnectionsHub::shared().vault();
    qint64 keys = 0;
    if (!vault.waiting())
        for (const QString& key : vault.keys())
            if (vault.source(key) == ValueSource::vault) ++keys;
    f.vault = VaultFact::of(keyring, keys, vault.available());
    f.vault.exists = keys > 0;
    for (const ConnectionView& v : ConnectionsHub::shared().list())
        if (v.google && v.google->signedIn) f.googleToken = {QStringLiteral("the keyring item \"google-tokens\""), true, 0};
    f.obsidian.vault = NotesVault::vaultDir(ConnectionsHub::shared());
    f.obsidian.chosen = f.obsidian.vault != QDir::homePath() + QStringLiteral("/Documents/Obsidian Vault");
    f.obsidian.exists = QDir(f.obsidian.vault).exists();
    f.obsidian.notesDir = f.obsidian.vault + QStringLiteral("/Vetra/Notes");
    f.obsidian.inAppOnly = VetraStore::shared().value(QStringLiteral("notesInAppOnly")) == JSONValue(true);
    f.bridge = BridgeFact::of(DataFiles::fileFact(f.dataDir + QStringLiteral("/bots-bridge.json")), true);
    f.crashLog = DataFiles::fileFact(xdg("XDG_STATE_HOME", QStringLiteral("/.local/state")) + QStringLiteral("/Vetra Native/log.txt"));
    f.sync.apiUrl = SyncService::address().value_or(QStringLiteral("off"));
    const SyncState state = SyncState::from(VetraStore::shared().value(SyncState::storeKey()), [] { return QString(); });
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

// ---- page ----

DataFilesPage::DataFilesPage(QWidget* parent) : DataFilesPage(DataFilesModel::shared(), parent) {}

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

void DataFilesPage::refresh() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const DataRow& r : model_.rows()) {
        auto* row = new QWidget(this);
        row->setObjectName(rawValue(r.id));
        auto* v = new QVBoxLayout(row);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* head = new QHBoxLayout();
        head->addWidget(text(r.title, 14, 600, QStringLiteral("ink"), row));
        if (!r.size.isEmpty()) head->addWidget(text(r.size, 12, 500, QStringLiteral("muted-deep"), row));
        head->addStretch(1);
        if (r.actions.contains(DataAction::reveal)) {
            auto* reveal = new QPushButton(QStringLiteral("Show"), row);
            kitButton(reveal, PindleButton::Kind::soft, true);
            connect(reveal, &QPushButton::clicked, this, [this, r] { model_.reveal(r); });
            head->addWidget(reveal);
        }
        v->addLayout(head);
        v->addWidget(text(r.what, 12, 500, QStringLiteral("muted-deep"), row));
        if (!r.shown.isEmpty()) v->addWidget(text(r.shown, 11, 500, QStringLiteral("ink"), row, Theme::Face::mono));
        if (r.note) v->addWidget(text(*r.note, 12, 500, QStringLiteral("muted-deep"), row));
        rows_->addWidget(row);
    }
    const ResetPlan plan = model_.plan();
    auto* reset = new QWidget(this);
    reset->setObjectName(QStringLiteral("reset-plan"));
    auto* v = new QVBoxLayout(reset);
    v->setContentsMargins(0, 6, 0, 0);
    v->addWidget(text(QStringLiteral("A reset erases"), 13, 600, QStringLiteral("ink"), reset));
    for (const QString& s : plan.erases) v->addWidget(text(QStringLiteral("• ") + s, 12, 500, QStringLiteral("muted-deep"), reset));
    v->addWidget(text(QStringLiteral("and keeps"), 13, 600, QStringLiteral("ink"), reset));
    for (const QString& s : plan.keeps) v->addWidget(text(QStringLiteral("• ") + s, 12, 500, QStringLiteral("muted-deep"), reset));
    rows_->addWidget(reset);
}

} // namespace vetra
