#pragma once

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

struct FileFact {
    QString path;
    bool exists = false;
    qint64 bytes = 0;
    bool operator==(const FileFact&) const = default;
};

struct VaultFact {
    QString path;
    bool exists = false; // the vault holds saved values
    qint64 bytes = 0;
    qint64 keys = 0;
    bool keychain = false; // the desktop's keyring answers
    // It answers with no default keyring yet: the first save makes one, asking the user for
    // its password. `path` is empty until then.
    bool newKeyring = false;

    static VaultFact of(const FileFact& file, qint64 keys, bool keychain) {
        return {file.path, file.exists, file.bytes, keys, keychain, false};
    }
    bool operator==(const VaultFact&) const = default;
};

struct ObsidianFact {
    QString vault;
    bool chosen = false;
    bool exists = false;
    QString notesDir;
    bool inAppOnly = false;
    bool operator==(const ObsidianFact&) const = default;
};

struct BridgeFact {
    QString path;
    bool exists = false;
    qint64 bytes = 0;
    bool isDefault = true;

    static BridgeFact of(const FileFact& file, bool isDefault) { return {file.path, file.exists, file.bytes, isDefault}; }
    bool operator==(const BridgeFact&) const = default;
};

struct SyncFact {
    QString apiUrl;
    std::optional<QString> lastSuccessAt;
    std::optional<QString> lastError;
    bool operator==(const SyncFact&) const = default;
};

struct ReadFact {
    QString label;
    QString path;
    bool exists = false;
    bool operator==(const ReadFact&) const = default;
};

struct DataFacts {
    QString home;
    QString userData;
    QString dataDir;
    bool dataDirIsDefault = true;
    QString dataDirMissing; // the chosen folder when it is missing; empty otherwise
    FileFact store;
    VaultFact vault;
    FileFact googleToken;
    ObsidianFact obsidian;
    BridgeFact bridge;
    FileFact crashLog;
    // The desktop's autostart entry that opens Pindle at login; erasing removes it.
    FileFact autostart;
    QStringList envFiles;
    // The day reads the desktop's task lists, where reminders added through Pindle go too.
    bool desktopTaskList = false;
    SyncFact sync;
    QList<ReadFact> reads;
    bool operator==(const DataFacts&) const = default;
};

enum class DataRowId { vault, store, token, notes, bridge, sync, crash };
enum class DataAction { reveal, move, defaultFolder, choose, notesApp, notesVault };

QString rawValue(DataRowId id);
std::optional<DataRowId> parseDataRowId(const QString& raw);
QString rawValue(DataAction action);
std::optional<DataAction> parseDataAction(const QString& raw);

struct DataRow {
    DataRowId id = DataRowId::store;
    QString title;
    QString what;
    QString shown;
    bool exists = false;
    QString size;
    QList<DataAction> actions;
    std::optional<QString> note;
    bool operator==(const DataRow&) const = default;
};

struct ResetPlan {
    QStringList erases;
    QStringList keeps;
    bool operator==(const ResetPlan&) const = default;
};

template <> struct JSONCodec<DataRowId> : JSONTextEnumCodec<DataRowId, rawValue, parseDataRowId> {};
template <> struct JSONCodec<DataAction> : JSONTextEnumCodec<DataAction, rawValue, parseDataAction> {};
#define VETRA_DATA_CODEC(T)                                                                                            \
    template <> struct JSONCodec<T> {                                                                                  \
        static JSONValue encode(const T& v);                                                                           \
        static std::optional<T> decode(const JSONValue& v);                                                            \
    };
VETRA_DATA_CODEC(FileFact)
VETRA_DATA_CODEC(VaultFact)
VETRA_DATA_CODEC(ObsidianFact)
VETRA_DATA_CODEC(BridgeFact)
VETRA_DATA_CODEC(SyncFact)
VETRA_DATA_CODEC(ReadFact)
VETRA_DATA_CODEC(DataFacts)
VETRA_DATA_CODEC(DataRow)
#undef VETRA_DATA_CODEC

// Where each kind of the user's data lives and what can be done with it, as rows for the
// data page, the export document and the reset plan. Pure.
namespace DataLocations {

QList<DataRow> dataRows(const DataFacts& facts, double now);
QString shortPath(const QString& path, const QString& home);
QString formatBytes(qint64 bytes);
QString ago(const std::optional<QString>& iso, double now);
QString plural(qint64 n, const QString& word);

// Store keys that never leave in an export.
const QStringList& notExported();
struct Connection {
    QString name;
    QString state;
};
JSONValue exportPayload(const JSONObject& store, const QString& version, const QString& exportedAt,
                        const QList<Connection>& connections);
QString exportFileName(double date, const LocalCal& calendar);
ResetPlan resetPlan(const DataFacts& facts);

} // namespace DataLocations

} // namespace vetra
