#include "VetraNative/Notes/NoteDrafts.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Notes/NotesVault.h"

#include <QDateTime>

namespace vetra {

namespace noteDraftsDetail {

const QString notesKey = QStringLiteral("notes");
const QString pinsKey = QStringLiteral("notePins");

// A stored element the drafts list reads: an object whose "title" is text.
bool isStoredDraft(const JSONValue& element) {
    const auto title = element[QStringLiteral("title")];
    return element.kind() == JSONValue::Kind::Object && title && title->string();
}

} // namespace noteDraftsDetail

using namespace noteDraftsDetail;

NoteDrafts::NoteDrafts(VetraStore& store, std::shared_ptr<NotesVault> vault, NowFn now)
    : store_(store), vault_(std::move(vault)),
      now_(now ? std::move(now) : NowFn([] { return double(QDateTime::currentMSecsSinceEpoch()); })) {}

QString NoteDrafts::stamp() const { return JSDate::iso(now_()); }

QList<Draft> NoteDrafts::drafts() const {
    QList<Draft> out;
    const auto stored = store_[notesKey];
    if (!stored) return out;
    for (const JSONValue& element : stored->items())
        if (isStoredDraft(element)) out.append(Draft::fromJSON(element));
    return out;
}

QSet<QString> NoteDrafts::pins() const {
    QSet<QString> out;
    const auto stored = store_[pinsKey];
    if (!stored) return out;
    for (const JSONValue& element : stored->items())
        out.insert(element.looseString());
    return out;
}

QSet<QString> NoteDrafts::deleted() const {
    std::lock_guard lock(deletedMutex_);
    return deletedIds_;
}

void NoteDrafts::save(const QList<Draft>& drafts) {
    const QSet<QString> gone = deleted();
    store_.update(notesKey, [&](const std::optional<JSONValue>& current) -> std::optional<JSONValue> {
        // A draft the sync pass renamed meanwhile is saved under its new id, not stored twice.
        QList<Draft> stored;
        if (current)
            for (const JSONValue& element : current->items())
                if (isStoredDraft(element)) stored.append(Draft::fromJSON(element));
        const QHash<QString, QString> moved = NotesModel::renamedIds(stored);
        QSet<QString> held;
        for (const Draft& d : drafts)
            if (d.id) held.insert(*d.id);
        QSet<QString> listed;
        JSONArray mine;
        for (Draft d : drafts) {
            if (d.id)
                if (const auto it = moved.constFind(*d.id); it != moved.cend() && !held.contains(*it)) {
                    d.extra.insert(NotesModel::formerIdKey, *d.id);
                    d.id = *it;
                }
            if (d.id) listed.insert(*d.id);
            mine.append(d.json());
        }
        JSONArray out;
        if (current)
            for (const JSONValue& element : current->items()) {
                if (!isStoredDraft(element)) continue;
                const auto id = element[QStringLiteral("id")];
                const std::optional<QString> text = id ? id->string() : std::nullopt;
                const auto former = element[NotesModel::formerIdKey];
                const std::optional<QString> was = former ? former->string() : std::nullopt;
                if (text && (listed.contains(*text) || gone.contains(*text))) continue;
                if (was && gone.contains(*was)) continue;
                out.append(element);
            }
        out.append(mine);
        return JSONValue(out);
    });
}

void NoteDrafts::savePins(const QSet<QString>& pins) {
    QStringList sorted(pins.cbegin(), pins.cend());
    std::sort(sorted.begin(), sorted.end());
    JSONArray out;
    for (const QString& key : sorted)
        out.append(key);
    store_.write({{pinsKey, out}});
}

void NoteDrafts::markDeleted(const QString& id) {
    std::lock_guard lock(deletedMutex_);
    deletedIds_.insert(id);
}

bool NoteDrafts::seedWelcome() {
    bool wrote = false;
    const QString now = stamp();
    store_.update(notesKey, [&](const std::optional<JSONValue>& current) -> std::optional<JSONValue> {
        if (current) return std::nullopt;
        wrote = true;
        return JSONValue(JSONArray{NotesModel::welcome(now).json()});
    });
    return wrote;
}

int NoteDrafts::restore() {
    int purged = 0;
    const QString now = stamp();
    store_.update(notesKey, [&](const std::optional<JSONValue>& current) -> std::optional<JSONValue> {
        if (!current || current->kind() != JSONValue::Kind::Array) return std::nullopt;
        const auto restored = NotesModel::restore(current->items(), now);
        purged = restored.purged;
        JSONArray kept;
        for (const Draft& d : restored.drafts)
            kept.append(d.json());
        if (purged == 0) {
            JSONArray stored;
            for (const JSONValue& element : current->items())
                if (isStoredDraft(element)) stored.append(element);
            if (stored == kept) return std::nullopt;
        }
        return JSONValue(kept);
    });
    return purged;
}

NoteWrite NoteDrafts::voiceNote(const QString& title, const QString& body) {
    const QString shortTitle = Text::graphemePrefix(title, 60);
    const QString text = body.isEmpty() ? QStringLiteral("Captured by voice.") : body;
    const NoteWrite write = vault_->writeNote(shortTitle, text, true);
    if (write.target == NoteWrite::Target::obsidian) return write;
    Draft d;
    d.id = NotesModel::newId();
    d.title = shortTitle;
    d.body = text;
    d.by = QStringLiteral("Not saved locally: no vault connected.");
    d.when = QStringLiteral("just now");
    d.saved = false;
    d.updatedAt = stamp();
    d.via = QStringLiteral("voice");
    store_.update(notesKey, [&](const std::optional<JSONValue>& current) -> std::optional<JSONValue> {
        JSONArray out{d.json()};
        if (current)
            for (const JSONValue& element : current->items())
                out.append(element);
        return JSONValue(out);
    });
    return write;
}

QString NoteDrafts::voiceSentence(const NoteWrite& write, const QString& title) {
    return QStringLiteral("Note \"") + title + u'"' +
           (write.target == NoteWrite::Target::obsidian ? QStringLiteral(" written to Obsidian.")
                                                        : QStringLiteral(" saved locally."));
}

} // namespace vetra
