#include "VetraNative/Platform/LocalMailIndex.h"

#include <notmuch.h>

#include <cstdlib>

namespace vetra {

namespace notmuchindexdetail {

class NotmuchIndex : public LocalMailIndex {
public:
    Read recent(int most, const QString& vipTag, double sinceMs) override;
    std::optional<QSet<QString>> replied(double sinceMs) override;
};

// notmuch's own date range: seconds since 1970 onwards.
QByteArray since(const char* terms, double sinceMs) {
    QByteArray query(terms);
    if (sinceMs > 0) query += " and date:@" + QByteArray::number(qint64(sinceMs / 1000)) + "..";
    return query;
}

// Opens the user's index read only. Its message can name paths; the user gets a plain sentence.
notmuch_status_t openIndex(notmuch_database_t** db) {
    char* message = nullptr;
    const notmuch_status_t opened =
        notmuch_database_open_with_config(nullptr, NOTMUCH_DATABASE_MODE_READ_ONLY, nullptr, nullptr, db, &message);
    if (message) std::free(message);
    return opened;
}

QString fromC(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

bool hasTag(notmuch_message_t* message, const QByteArray& tag) {
    bool found = false;
    notmuch_tags_t* tags = notmuch_message_get_tags(message);
    for (; tags && notmuch_tags_valid(tags); notmuch_tags_move_to_next(tags))
        if (tag == notmuch_tags_get(tags)) found = true;
    if (tags) notmuch_tags_destroy(tags);
    return found;
}

LocalMailIndex::Read NotmuchIndex::recent(int most, const QString& vipTag, double sinceMs) {
    Read read;
    notmuch_database_t* db = nullptr;
    const notmuch_status_t opened = openIndex(&db);
    if (opened != NOTMUCH_STATUS_SUCCESS || !db) {
        read.missing = opened == NOTMUCH_STATUS_NO_DATABASE || opened == NOTMUCH_STATUS_NO_CONFIG ||
                       opened == NOTMUCH_STATUS_FILE_ERROR || opened == NOTMUCH_STATUS_PATH_ERROR;
        read.problem = read.missing ? LocalMail::noIndexSentence : QStringLiteral("Could not read the local mail index.");
        if (db) notmuch_database_destroy(db);
        return read;
    }
    LocalMailInbox inbox;
    const QByteArray vip = vipTag.toUtf8();
    bool ok = true;
    if (notmuch_query_t* unread = notmuch_query_create(db, "tag:inbox and tag:unread")) {
        unsigned count = 0;
        if (notmuch_query_count_messages(unread, &count) == NOTMUCH_STATUS_SUCCESS) inbox.unread = int(count);
        notmuch_query_destroy(unread);
    }
    const QByteArray terms = since("tag:inbox", sinceMs);
    notmuch_query_t* query = notmuch_query_create(db, terms.constData());
    if (!query) ok = false;
    notmuch_messages_t* messages = nullptr;
    if (ok) {
        notmuch_query_set_sort(query, NOTMUCH_SORT_NEWEST_FIRST);
        ok = notmuch_query_search_messages(query, &messages) == NOTMUCH_STATUS_SUCCESS;
    }
    for (int n = 0; ok && messages && notmuch_messages_valid(messages) && n < most;
         notmuch_messages_move_to_next(messages), ++n) {
        notmuch_message_t* m = notmuch_messages_get(messages);
        LocalMailMessage item;
        item.id = fromC(notmuch_message_get_message_id(m));
        item.threadId = fromC(notmuch_message_get_thread_id(m));
        item.sender = fromC(notmuch_message_get_header(m, "from"));
        item.subject = fromC(notmuch_message_get_header(m, "subject"));
        item.received = double(notmuch_message_get_date(m)) * 1000;
        item.unread = hasTag(m, "unread");
        item.vip = !vip.isEmpty() && hasTag(m, vip);
        item.file = fromC(notmuch_message_get_filename(m));
        inbox.messages.append(item);
        notmuch_message_destroy(m);
    }
    if (messages) notmuch_messages_destroy(messages);
    if (query) notmuch_query_destroy(query);
    notmuch_database_destroy(db);
    if (!ok) {
        read.problem = QStringLiteral("Could not read the local mail index.");
        return read;
    }
    read.inbox = inbox;
    return read;
}

std::optional<QSet<QString>> NotmuchIndex::replied(double sinceMs) {
    notmuch_database_t* db = nullptr;
    if (openIndex(&db) != NOTMUCH_STATUS_SUCCESS || !db) {
        if (db) notmuch_database_destroy(db);
        return std::nullopt;
    }
    std::optional<QSet<QString>> out;
    const QByteArray terms = since("tag:replied", sinceMs);
    notmuch_query_t* query = notmuch_query_create(db, terms.constData());
    notmuch_messages_t* messages = nullptr;
    if (query && notmuch_query_search_messages(query, &messages) == NOTMUCH_STATUS_SUCCESS) {
        out.emplace();
        for (; messages && notmuch_messages_valid(messages); notmuch_messages_move_to_next(messages)) {
            notmuch_message_t* m = notmuch_messages_get(messages);
            const QString address = LocalMail::split(fromC(notmuch_message_get_header(m, "from"))).address;
            if (!address.isEmpty()) out->insert(address);
            notmuch_message_destroy(m);
        }
    }
    if (messages) notmuch_messages_destroy(messages);
    if (query) notmuch_query_destroy(query);
    notmuch_database_destroy(db);
    return out;
}

} // namespace notmuchindexdetail

std::unique_ptr<LocalMailIndex> makeNotmuchIndex() { return std::make_unique<notmuchindexdetail::NotmuchIndex>(); }

} // namespace vetra
