#pragma once

#include "VetraCore/Notes/VaultNote.h"
#include "VetraCore/Notes/VaultRules.h"
#include "VetraCore/Notes/VaultSearchCache.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vetra {

class Connections;
class VaultAccess;

// The one way the app reaches the Markdown files of the user's vault: the notes folder
// "Vetra/Notes" and the top of the vault folder. Lists the newest notes, searches them by
// words (with a bounded cache), reads one note, saves an edit without losing a change made
// meanwhile by another editor, and writes new notes. Never fails otherwise than through its
// results, each failure a sentence for the user. Usable from any thread: the closures are
// asked afresh on every operation, the cache guards itself, and writes go one at a time.
//
// Links are not followed: a note that is a symbolic link is neither listed, read nor
// written, and the folders "Vetra" and "Vetra/Notes" count only when they are real folders
// (the vault folder itself may be reached through a link).
class NotesVault {
public:
    using DirFn = std::function<QString()>;
    using FlagFn = std::function<bool()>;
    using CanReadFn = std::function<bool(const QString& path)>;

    struct FileStat {
        QString path;
        double mtime = 0; // ms since 1970; 0 without one
        qint64 size = 0;
        bool operator==(const FileStat&) const = default;
    };

    NotesVault(DirFn dir, FlagFn inAppOnly, CanReadFn canRead);

    // The app's vault: the folder of the Obsidian connection, notes kept in the app while the
    // store holds true under "notesInAppOnly", and the access check of `access`.
    static std::shared_ptr<NotesVault> app(Connections& hub, VaultAccess& access);
    // The configured vault folder, "~" expanded ("Documents/Obsidian Vault" by default).
    static QString vaultDir(Connections& hub);
    static QString resolve(const QString& path) { return VaultRules::resolve(path); }
    static QStringList folders(const QString& vault) { return VaultRules::folders(vault); }
    static std::optional<QString> notePath(const QString& vault, const QString& path) {
        return VaultRules::notePath(vault, path);
    }
    static QString slug(const QString& title) { return VaultRules::slug(title); }
    // The note files directly in one folder, in the folder's order; links and other kinds of
    // entries are left out.
    static QList<FileStat> statDir(const QString& folder);

    QString vaultPath() const;
    bool inAppOnly() const { return inAppOnly_(); }
    bool needsAccess() const;
    bool vaultExists() const;

    VaultNotesResult list(int limit) const;
    VaultNotesResult search(const QString& query, int limit) const;
    NoteRead read(const QString& path) const;
    // Writes `text` over the note when the note still holds the bytes of `base` (what the
    // editor read or last saved); otherwise the conflict with what the note holds now.
    NoteSave save(const QString& path, const QString& text, const NoteBase& base) const;
    NoteWrite writeNote(const QString& title, const QString& body, bool viaVoice) const;
    // The file of the notes folder that a capture with this title and body wrote (written as
    // writeNote writes it, not by voice), if there is one: a capture the last run did not
    // live to see answered.
    std::optional<QString> capturedNote(const QString& title, const QString& body) const;

    const VaultSearchCache& cache() const { return *cache_; }

    // Tests only: runs inside a save after the new text is on disk and right before the last
    // check and the rename, with the note's path (another editor may change it there).
    std::function<void(const QString& path)> beforeReplace;

private:
    // The folders of the vault that may hold notes now: the notes folder only when it and
    // "Vetra" are real folders.
    QStringList noteFolders(const QString& vault) const;
    std::optional<QString> gate(const QString& vault, const QString& path) const;

    DirFn dir_;
    FlagFn inAppOnly_;
    CanReadFn canRead_;
    std::shared_ptr<VaultSearchCache> cache_;
};

} // namespace vetra
