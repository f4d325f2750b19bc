#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <optional>

namespace vetra {

// One note of the vault as the notes list and the search show it.
struct VaultNote {
    QString title;
    QString firstLine; // at most 160 characters; empty without content lines
    QString snippet;   // plain text, at most 220 characters
    QString path;      // full path of the file
    double mtime = 0;  // modification time, ms since 1970
    QString obsidianUrl;
    QString folder; // relative to the vault with "/"; empty at the vault's top
    std::optional<QString> via; // "voice" for a note captured by voice

    bool operator==(const VaultNote&) const = default;
};

// A listing or a search of the vault.
struct VaultNotesResult {
    bool ok = false; // the vault folder could be read
    QList<VaultNote> notes;
    std::optional<QString> vault; // the vault folder's name; absent when !ok
    bool needsAccess = false;

    bool operator==(const VaultNotesResult&) const = default;
};

template <> struct JSONCodec<VaultNote> {
    static JSONValue encode(const VaultNote& note);
    static std::optional<VaultNote> decode(const JSONValue& v);
};
template <> struct JSONCodec<VaultNotesResult> {
    static JSONValue encode(const VaultNotesResult& result);
    static std::optional<VaultNotesResult> decode(const JSONValue& v);
};

// A note's bytes as they were read or written: what a save finds on disk must be exactly
// these, or another editor changed the note meanwhile. Times are not compared: two writes
// within the file system's time grain leave the same time.
struct NoteBase {
    qint64 size = -1; // -1: nothing known, which no file matches
    QByteArray digest; // SHA-256 of the bytes
    static NoteBase of(const QByteArray& bytes) {
        return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
    }
    bool operator==(const NoteBase&) const = default;
};

// What reading a note gave: its text and time, or a sentence for the user.
struct NoteRead {
    bool ok = false;
    QString text;
    double mtime = 0;
    QString reason; // only when !ok

    NoteBase base; // the bytes read

    static NoteRead success(QString text, double mtime, NoteBase base = {}) {
        return {true, std::move(text), mtime, {}, std::move(base)};
    }
    static NoteRead failed(QString reason) { return {false, {}, 0, std::move(reason), {}}; }
    bool operator==(const NoteRead&) const = default;
};

// What saving a note gave. A refusal carries a sentence and, only when the note changed on
// disk since it was opened, the file's current text and time.
struct NoteSave {
    struct Conflict {
        QString text;
        double mtime = 0;
        NoteBase base; // the bytes `text` was read from
        bool operator==(const Conflict&) const = default;
    };
    bool ok = false;
    double mtime = 0; // the note's new time when ok
    QString reason;
    std::optional<Conflict> conflict;
    NoteBase base; // the bytes written, when ok: the next save starts from them

    static NoteSave success(double mtime, NoteBase base = {}) { return {true, mtime, {}, std::nullopt, std::move(base)}; }
    static NoteSave failed(QString reason, std::optional<Conflict> conflict = std::nullopt) {
        return {false, 0, std::move(reason), std::move(conflict), {}};
    }
    bool operator==(const NoteSave&) const = default;
};

// Where a new note went: into the vault (with its path) or nowhere, kept by the caller
// inside the app (with the vault's reason).
struct NoteWrite {
    enum class Target { obsidian, local };
    Target target = Target::local;
    std::optional<QString> path;
    std::optional<QString> reason;
    // The error number of a write the disk refused (full, read-only); 0 for any other reason.
    int error = 0;

    static QString rawValue(Target target);
    static std::optional<Target> parseTarget(const QString& raw);
    static NoteWrite written(QString path) { return {Target::obsidian, std::move(path), std::nullopt}; }
    static NoteWrite kept(QString reason, int error = 0) { return {Target::local, std::nullopt, std::move(reason), error}; }
    bool operator==(const NoteWrite&) const = default;
};

} // namespace vetra
