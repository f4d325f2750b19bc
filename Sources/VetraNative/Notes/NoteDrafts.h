#pragma once

#include "VetraCore/Notes/NotesModel.h"
#include "VetraCore/Notes/VaultNote.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace vetra {

class NotesVault;
class VetraStore;

// The in-app notes (drafts, store key "notes") and the pinned rows of the Notes tile (store
// key "notePins"), and the ids of drafts deleted or moved into the vault during this run.
// Also takes spoken notes: into the vault when it takes them, else as a draft at the top.
// Every change of the stored list is one read-and-replace under the store's lock, so a draft
// another writer adds meanwhile (a spoken note, a sync) is never dropped by a save.
class NoteDrafts {
public:
    using NowFn = std::function<double()>;

    NoteDrafts(VetraStore& store, std::shared_ptr<NotesVault> vault, NowFn now = {});

    QList<Draft> drafts() const;
    QSet<QString> pins() const;
    QSet<QString> deleted() const;
    NotesVault& vault() const { return *vault_; }

    // Stores the list in this order. A stored draft the list does not hold and that was not
    // deleted or moved in this run (someone else added it meanwhile) is kept, at the front.
    void save(const QList<Draft>& drafts);
    void savePins(const QSet<QString>& pins);
    void markDeleted(const QString& id);
    // Writes the welcome draft when the store has no "notes" key at all.
    bool seedWelcome();
    // Cleans the stored list at launch; the number of stored elements dropped.
    int restore();
    // A spoken note: into the vault, or a draft at the top of the list.
    NoteWrite voiceNote(const QString& title, const QString& body);
    static QString voiceSentence(const NoteWrite& write, const QString& title);

    // The current time as the drafts store it ("2025-03-01T09:15:00.000Z").
    QString stamp() const;

private:
    VetraStore& store_;
    std::shared_ptr<NotesVault> vault_;
    NowFn now_;
    mutable std::mutex deletedMutex_;
    QSet<QString> deletedIds_;
};

} // namespace vetra
