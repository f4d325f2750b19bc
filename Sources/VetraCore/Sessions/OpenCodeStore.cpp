#include "VetraCore/Sessions/OpenCodeStore.h"

#include "VetraCore/Sessions/OpenCodeSessions.h"
#include "VetraCore/Support/Env.h"

#include <cmath>
#include <limits>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <dlfcn.h>
#include <sqlite3.h>

// Every SQLite function the reader calls, reached through the library opened by the first
// read of an OpenCode database, never linked: a start without one never loads it.
#define VETRA_SQLITE_CALLS(X)                                                                            \
    X(sqlite3_bind_text)                                                                                \
    X(sqlite3_busy_timeout)                                                                             \
    X(sqlite3_close)                                                                                    \
    X(sqlite3_column_bytes)                                                                             \
    X(sqlite3_column_count)                                                                             \
    X(sqlite3_column_text)                                                                              \
    X(sqlite3_column_type)                                                                              \
    X(sqlite3_errmsg)                                                                                   \
    X(sqlite3_finalize)                                                                                 \
    X(sqlite3_open_v2)                                                                                  \
    X(sqlite3_prepare_v2)                                                                               \
    X(sqlite3_step)

namespace vetra::OpenCodeStore {

namespace {

using Row = QList<std::optional<QString>>;

struct SqliteCalls {
#define VETRA_SQLITE_SLOT(fn) decltype(&::fn) fn = nullptr;
    VETRA_SQLITE_CALLS(VETRA_SQLITE_SLOT)
#undef VETRA_SQLITE_SLOT
};

// Opened once for the process and kept; nothing when the library or a function is missing.
const SqliteCalls* sqlite() {
    static const SqliteCalls* calls = []() -> const SqliteCalls* {
        void* library = ::dlopen(installedLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            VLOG(QStringLiteral("opencode: SQLite is not installed: ") + QString::fromUtf8(why ? why : ""));
            return nullptr;
        }
        auto* found = new SqliteCalls;
        bool whole = true;
#define VETRA_SQLITE_BIND(fn)                                                                              \
    found->fn = reinterpret_cast<decltype(&::fn)>(::dlsym(library, #fn));                                 \
    whole = whole && found->fn;
        VETRA_SQLITE_CALLS(VETRA_SQLITE_BIND)
#undef VETRA_SQLITE_BIND
        if (whole) return found;
        VLOG(QStringLiteral("opencode: the SQLite library lacks a function the reader needs"));
        delete found;
        ::dlclose(library);
        return nullptr;
    }();
    return calls;
}

const char* const kSessionsSql =
    "SELECT s.id, s.directory,\n"
    "       MAX(s.time_updated, IFNULL((SELECT MAX(p.time_updated) FROM part p WHERE "
    "p.session_id = s.id), 0)),\n"
    "       s.tokens_input + s.tokens_output\n"
    "FROM session s WHERE s.parent_id IS NULL AND s.time_archived IS NULL\n"
    "ORDER BY s.time_updated DESC LIMIT 16";
const char* const kMessagesSql =
    "SELECT id, data FROM message WHERE session_id = ?1 ORDER BY time_created DESC, id DESC LIMIT 6";
const char* const kPartsSql = "SELECT data FROM part WHERE message_id = ?1 ORDER BY id";
const char* const kTurnsSql =
    "SELECT COUNT(*) FROM message WHERE session_id = ?1 AND json_extract(data, '$.role') = 'user'";

QList<Row> rows(const SqliteCalls& sql, sqlite3* db, const char* text, const QStringList& args) {
    sqlite3_stmt* stmt = nullptr;
    if (sql.sqlite3_prepare_v2(db, text, -1, &stmt, nullptr) != SQLITE_OK) {
        VLOG(QStringLiteral("opencode: ") + QString::fromUtf8(sql.sqlite3_errmsg(db)));
        sql.sqlite3_finalize(stmt);
        return {};
    }
    for (int i = 0; i < args.size(); ++i) {
        const QByteArray utf8 = args[i].toUtf8();
        sql.sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    QList<Row> out;
    while (sql.sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        const int n = sql.sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
            if (sql.sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                row.append(std::nullopt);
                continue;
            }
            const auto* cell = reinterpret_cast<const char*>(sql.sqlite3_column_text(stmt, c));
            row.append(QString::fromUtf8(cell, sql.sqlite3_column_bytes(stmt, c)));
        }
        out.append(row);
    }
    sql.sqlite3_finalize(stmt);
    return out;
}

std::optional<JSONObject> jsonObject(const QString& text) {
    const auto value = JSONValue::parse(text.toUtf8());
    if (!value) return std::nullopt;
    return value->object();
}

qint64 wholeNumber(const std::optional<QString>& text) {
    if (!text) return 0;
    bool ok = false;
    const qint64 v = text->trimmed().toLongLong(&ok, 10);
    return ok ? v : 0;
}

} // namespace

QByteArray readOnlyUri(const QString& path) {
    // SQLite reads "?" as the start of the query and "#" as a fragment, and decodes
    // "%HH", so every byte outside the unreserved set is escaped.
    return QByteArrayLiteral("file:") + QUrl::toPercentEncoding(path, "/") + QByteArrayLiteral("?mode=ro");
}

QList<IndexedTranscript> sessions(const QString& dbPath, const QSet<QString>& dirs, double now,
                                  double warmMs) {
    if (!QFileInfo::exists(dbPath)) return {};
    const SqliteCalls* library = sqlite();
    if (!library) return {};
    const SqliteCalls& sql = *library;
    sqlite3* db = nullptr;
    const QByteArray uri = readOnlyUri(dbPath);
    const int rc = sql.sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK || !db) {
        sql.sqlite3_close(db);
        return {};
    }
    sql.sqlite3_busy_timeout(db, 200);

    QList<IndexedTranscript> out;
    QHash<QString, int> perFolder;
    for (const Row& r : rows(sql, db, kSessionsSql, {})) {
        if (r.size() != 4 || !r[0] || !r[1] || !r[2]) continue;
        bool ok = false;
        const double updated = r[2]->toDouble(&ok);
        // A time that is not a finite whole-millisecond count cannot serve as a revision.
        if (!ok || !std::isfinite(updated) || std::fabs(updated) >= 9.2e18) continue;
        const QString& id = *r[0];
        const QString& folder = *r[1];
        const bool warm = now - updated <= warmMs;
        if (!warm && !dirs.contains(folder)) continue;
        if (perFolder.value(folder) >= 4) continue;
        perFolder[folder] += 1;

        QList<OpenCodeSessions::Message> messages;
        const auto msgRows = rows(sql, db, kMessagesSql, {id});
        for (qsizetype i = msgRows.size() - 1; i >= 0; --i) {
            const Row& m = msgRows[i];
            if (m.size() < 2 || !m[0] || !m[1]) continue;
            auto info = jsonObject(*m[1]);
            if (!info) continue;
            info->insert(QStringLiteral("id"), JSONValue(*m[0]));
            OpenCodeSessions::Message msg;
            msg.info = *info;
            for (const Row& p : rows(sql, db, kPartsSql, {*m[0]})) {
                if (p.isEmpty() || !p[0]) continue;
                if (auto part = jsonObject(*p[0])) msg.parts.append(*part);
            }
            messages.append(msg);
        }
        const auto turnRows = rows(sql, db, kTurnsSql, {id});
        const qint64 turns =
            turnRows.isEmpty() || turnRows.first().isEmpty() ? 0 : wholeNumber(turnRows.first().first());
        const qint64 tokens = wholeNumber(r[3]);

        TranscriptState st = OpenCodeSessions::fold(messages, turns, tokens);
        st.cwd = folder;
        st.rev = qint64(updated);

        IndexedTranscript e;
        e.path = OpenCodeSessions::path(id);
        e.id = id;
        e.agent = AgentKind::opencode;
        e.mtimeMs = std::max(updated, st.lastAt);
        e.size = 0;
        e.state = st;
        e.cwd = folder;
        e.dirty = false;
        out.append(e);
    }
    sql.sqlite3_close(db);
    return out;
}

} // namespace vetra::OpenCodeStore

#undef VETRA_SQLITE_CALLS
