#pragma once

#include "VetraCore/Notes/VaultNote.h"
#include "VetraCore/Support/JSONValue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vetra {

class LocalCal;

// An in-app note: kept in the store (key "notes") until it can move into the vault. Keys of
// its stored object that are not one of the eight known ones ride along in `extra`, so they
// survive a read and a write unchanged.
struct Draft {
    std::optional<QString> id;
    QString title;
    QString body;
    QString by;
    QString when;
    bool saved = false;
    std::optional<QString> updatedAt;
    std::optional<QString> via;
    JSONObject extra;

    // The eight known keys.
    static const QSet<QString>& known();
    // The stored object: `extra` first, then the known keys over it; "id", "updatedAt" and
    // "via" only when present.
    JSONValue json() const;
    // Reads a stored object leniently: a value that is no object reads as an empty one, the
    // title loosely, the other texts only when they are strings.
    static Draft fromJSON(const JSONValue& value);

    bool operator==(const Draft&) const = default;
};

template <> struct JSONCodec<Draft> {
    static JSONValue encode(const Draft& d) { return d.json(); }
    static std::optional<Draft> decode(const JSONValue& v) { return Draft::fromJSON(v); }
};

// One line of the notes list.
struct NoteRow {
    enum class Kind { vault, draft };
    QString key;
    Kind kind = Kind::draft;
    QString title;
    QString snippet;
    double at = 0;
    QString place;
    std::optional<QString> via;
    bool pinned = false;

    static QString rawValue(Kind kind);
    bool operator==(const NoteRow&) const = default;
};

// The pure rules of the notes list and of the note texts: row keys, titles, snippets, place
// words, order, search filter and time labels; captured lines, editor texts, frontmatter,
// the welcome draft, the clean-up of the stored drafts at launch and the merge of drafts.
namespace NotesModel {

inline const QString keptHere = QStringLiteral("In Pindle");
inline const QString welcomePrefix = QStringLiteral("welcome-");
// A draft whose id is no UUID gets one from the sync pass, which keeps the old id here so
// whoever still holds the draft by its old id finds it again instead of storing a second one.
inline const QString formerIdKey = QStringLiteral("formerId");

QString vaultKey(const QString& path);
QString draftKey(const Draft& draft, int index);
QString draftPlace(const Draft& draft);
QList<Draft> movable(const QList<Draft>& drafts);
QString plainText(const QString& markdown);
QList<NoteRow> rows(const QList<VaultNote>& vault, const QList<Draft>& drafts, const QSet<QString>& pins,
                    const QString& vaultName, double now);
QList<NoteRow> order(const QList<NoteRow>& rows);
bool matches(const NoteRow& row, const QString& query);
QString relativeWhen(double at, double now, const LocalCal& calendar);
QString whenWords(double at, double now, const LocalCal& calendar);

// --- note texts ---
struct TitleBody {
    QString title;
    QString body;
    bool operator==(const TitleBody&) const = default;
};
TitleBody splitCapture(const QString& text);
std::optional<QString> headingText(const QString& line);
struct Trimmed {
    QString text;
    int offset = 0;
    bool operator==(const Trimmed&) const = default;
};
Trimmed withoutTitle(const QString& text, const QString& title);
QString draftText(const Draft& draft);
TitleBody fromDraftText(const QString& text, const QString& fallback);
struct FrontSplit {
    QString front;
    QString body;
    bool operator==(const FrontSplit&) const = default;
};
FrontSplit splitFrontmatter(const QString& text);

// --- stored drafts ---
Draft welcome(const QString& now);
// A new random id: a version-4 UUID in lower case.
QString newId();
struct Restored {
    QList<Draft> drafts;
    int purged = 0;
};
// The sample notes an older release seeded into the store, by the SHA-256 of title, NUL and
// body in lower-case hex. This system never seeded any, so the set is empty.
const QSet<QString>& legacyMockDigests();
Restored restore(const JSONArray& raw, const QString& now, const std::function<QString()>& makeId = newId,
                 const QSet<QString>& digests = legacyMockDigests());
QString noteDigest(const QString& title, const QString& body);
bool isLegacyMockNote(const QString& title, const QString& body,
                      const QSet<QString>& digests = legacyMockDigests());
// The draft's id before the sync pass gave it a new one, when it had another.
std::optional<QString> formerId(const Draft& draft);
// Old id to new id, for every stored draft that was given a new id.
QHash<QString, QString> renamedIds(const QList<Draft>& stored);
struct Merged {
    QList<Draft> drafts;
    bool write = false;
    bool changed = false;
    QHash<QString, QString> renamed; // old id to new id, for drafts of `mine` that took a new id
};
// A draft of `mine` under an id the store has renamed takes the new id, and counts as that
// stored draft (deleted when either id was deleted).
Merged mergeDrafts(const QList<Draft>& mine, const QList<Draft>& stored, const QSet<QString>& deleted);

} // namespace NotesModel

} // namespace vetra
