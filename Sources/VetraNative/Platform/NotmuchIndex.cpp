#include "VetraNative/Platform/LocalMailIndex.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Support/SharedLibrary.h"

#include <notmuch.h>

#include <cstdlib>
#include <mutex>

// Every function of notmuch's library the index calls, reached through the library loaded on
// the first read.
#define VETRA_NOTMUCH_CALLS(X)                                                                               \
    X(notmuch_database_destroy)                                                                              \
    X(notmuch_database_open_with_config)                                                                     \
    X(notmuch_message_destroy)                                                                               \
    X(notmuch_message_get_date)                                                                              \
    X(notmuch_message_get_filename)                                                                          \
    X(notmuch_message_get_header)                                                                            \
    X(notmuch_message_get_message_id)                                                                        \
    X(notmuch_message_get_tags)                                                                              \
    X(notmuch_message_get_thread_id)                                                                         \
    X(notmuch_messages_destroy)                                                                              \
    X(notmuch_messages_get)                                                                                  \
    X(notmuch_messages_move_to_next)                                                                         \
    X(notmuch_messages_valid)                                                                                \
    X(notmuch_query_count_messages)                                                                          \
    X(notmuch_query_create)                                                                                  \
    X(notmuch_query_destroy)                                                                                 \
    X(notmuch_query_search_messages)                                                                         \
    X(notmuch_query_set_sort)                                                                                \
    X(notmuch_tags_destroy)                                                                                  \
    X(notmuch_tags_get)                                                                                      \
    X(notmuch_tags_move_to_next)                                                                             \
    X(notmuch_tags_valid)

namespace vetra {

namespace notmuchindexdetail {

#define VETRA_NOTMUCH_STR2(n) #n
#define VETRA_NOTMUCH_STR(n) VETRA_NOTMUCH_STR2(n)
const char* const defaultLibrary = "libnotmuch.so." VETRA_NOTMUCH_STR(LIBNOTMUCH_MAJOR_VERSION);
#undef VETRA_NOTMUCH_STR
#undef VETRA_NOTMUCH_STR2

const QString notInstalledSentence =
    QStringLiteral("The notmuch library is not installed, so the local mail index cannot be read.");

struct NotmuchCalls {
    VETRA_NOTMUCH_CALLS(VETRA_LIBRARY_SLOT)
};

class NotmuchIndex : public LocalMailIndex {
public:
    explicit NotmuchIndex(QByteArray library) : library_(std::move(library)) {}
    Read recent(int most, const QString& vipTag, double sinceMs) override;
    std::optional<QSet<QString>> replied(double sinceMs) override;

private:
    // The library's functions, opened on the first read (reads run off the main thread);
    // null when the library is not installed.
    const NotmuchCalls* functions() {
        std::call_once(loadOnce_, [this] {
            SharedLibrary library(library_);
            NotmuchCalls calls;
            VETRA_NOTMUCH_CALLS(VETRA_LIBRARY_BIND)
            if (library.whole()) {
                calls_ = calls;
            } else {
                VLOG(QStringLiteral("local mail: ") + library.problem());
            }
        });
        return calls_ ? &*calls_ : nullptr;
    }

    QByteArray library_;
    std::once_flag loadOnce_;
    std::optional<NotmuchCalls> calls_;
};

// notmuch's own date range: seconds since 1970 onwards.
QByteArray since(const char* terms, double sinceMs) {
    QByteArray query(terms);
    if (sinceMs > 0) query += " and date:@" + QByteArray::number(qint64(sinceMs / 1000)) + "..";
    return query;
}

// Opens the user's index read only. Its message can name paths; the user gets a plain sentence.
notmuch_status_t openIndex(const NotmuchCalls& nm, notmuch_database_t** db) {
    char* message = nullptr;
    const notmuch_status_t opened = nm.notmuch_database_open_with_config(
        nullptr, NOTMUCH_DATABASE_MODE_READ_ONLY, nullptr, nullptr, db, &message);
    if (message) std::free(message);
    return opened;
}

QString fromC(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

bool hasTag(const NotmuchCalls& nm, notmuch_message_t* message, const QByteArray& tag) {
    bool found = false;
    notmuch_tags_t* tags = nm.notmuch_message_get_tags(message);
    for (; tags && nm.notmuch_tags_valid(tags); nm.notmuch_tags_move_to_next(tags))
        if (tag == nm.notmuch_tags_get(tags)) found = true;
    if (tags) nm.notmuch_tags_destroy(tags);
    return found;
}

LocalMailIndex::Read NotmuchIndex::recent(int most, const QString& vipTag, double sinceMs) {
    Read read;
    const NotmuchCalls* loaded = functions();
    if (!loaded) {
        read.problem = notInstalledSentence;
        return read;
    }
    const NotmuchCalls& nm = *loaded;
    notmuch_database_t* db = nullptr;
    const notmuch_status_t opened = openIndex(nm, &db);
    if (opened != NOTMUCH_STATUS_SUCCESS || !db) {
        read.missing = opened == NOTMUCH_STATUS_NO_DATABASE || opened == NOTMUCH_STATUS_NO_CONFIG ||
                       opened == NOTMUCH_STATUS_FILE_ERROR || opened == NOTMUCH_STATUS_PATH_ERROR;
        read.problem = read.missing ? LocalMail::noIndexSentence : QStringLiteral("Could not read the local mail index.");
        if (db) nm.notmuch_database_destroy(db);
        return read;
    }
    LocalMailInbox inbox;
    const QByteArray vip = vipTag.toUtf8();
    bool ok = true;
    if (notmuch_query_t* unread = nm.notmuch_query_create(db, "tag:inbox and tag:unread")) {
        unsigned count = 0;
        if (nm.notmuch_query_count_messages(unread, &count) == NOTMUCH_STATUS_SUCCESS)
            inbox.unread = int(count);
        nm.notmuch_query_destroy(unread);
    }
    const QByteArray terms = since("tag:inbox", sinceMs);
    notmuch_query_t* query = nm.notmuch_query_create(db, terms.constData());
    if (!query) ok = false;
    notmuch_messages_t* messages = nullptr;
    if (ok) {
        nm.notmuch_query_set_sort(query, NOTMUCH_SORT_NEWEST_FIRST);
        ok = nm.notmuch_query_search_messages(query, &messages) == NOTMUCH_STATUS_SUCCESS;
    }
    for (int n = 0; ok && messages && nm.notmuch_messages_valid(messages) && n < most;
         nm.notmuch_messages_move_to_next(messages), ++n) {
        notmuch_message_t* m = nm.notmuch_messages_get(messages);
        LocalMailMessage item;
        item.id = fromC(nm.notmuch_message_get_message_id(m));
        item.threadId = fromC(nm.notmuch_message_get_thread_id(m));
        item.sender = fromC(nm.notmuch_message_get_header(m, "from"));
        item.subject = fromC(nm.notmuch_message_get_header(m, "subject"));
        item.received = double(nm.notmuch_message_get_date(m)) * 1000;
        item.unread = hasTag(nm, m, "unread");
        item.vip = !vip.isEmpty() && hasTag(nm, m, vip);
        item.file = fromC(nm.notmuch_message_get_filename(m));
        inbox.messages.append(item);
        nm.notmuch_message_destroy(m);
    }
    if (messages) nm.notmuch_messages_destroy(messages);
    if (query) nm.notmuch_query_destroy(query);
    nm.notmuch_database_destroy(db);
    if (!ok) {
        read.problem = QStringLiteral("Could not read the local mail index.");
        return read;
    }
    read.inbox = inbox;
    return read;
}

std::optional<QSet<QString>> NotmuchIndex::replied(double sinceMs) {
    const NotmuchCalls* loaded = functions();
    if (!loaded) return std::nullopt;
    const NotmuchCalls& nm = *loaded;
    notmuch_database_t* db = nullptr;
    if (openIndex(nm, &db) != NOTMUCH_STATUS_SUCCESS || !db) {
        if (db) nm.notmuch_database_destroy(db);
        return std::nullopt;
    }
    std::optional<QSet<QString>> out;
    const QByteArray terms = since("tag:replied", sinceMs);
    notmuch_query_t* query = nm.notmuch_query_create(db, terms.constData());
    notmuch_messages_t* messages = nullptr;
    if (query && nm.notmuch_query_search_messages(query, &messages) == NOTMUCH_STATUS_SUCCESS) {
        out.emplace();
        for (; messages && nm.notmuch_messages_valid(messages); nm.notmuch_messages_move_to_next(messages)) {
            notmuch_message_t* m = nm.notmuch_messages_get(messages);
            const QString address = LocalMail::split(fromC(nm.notmuch_message_get_header(m, "from"))).address;
            if (!address.isEmpty()) out->insert(address);
            nm.notmuch_message_destroy(m);
        }
    }
    if (messages) nm.notmuch_messages_destroy(messages);
    if (query) nm.notmuch_query_destroy(query);
    nm.notmuch_database_destroy(db);
    return out;
}

} // namespace notmuchindexdetail

std::unique_ptr<LocalMailIndex> makeNotmuchIndex() {
    return makeNotmuchIndex(notmuchindexdetail::defaultLibrary);
}

std::unique_ptr<LocalMailIndex> makeNotmuchIndex(QByteArray library) {
    return std::make_unique<notmuchindexdetail::NotmuchIndex>(std::move(library));
}

} // namespace vetra

#undef VETRA_NOTMUCH_CALLS
