#pragma once

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Notes/NotesModel.h"
#include "VetraCore/Notes/VaultNote.h"
#include "VetraCore/Support/Subscription.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vetra {

class FolderWatcher;
class NoteDrafts;
class NotesVault;
class SaveWatch;
class SerialQueue;
class TileContext;
class VetraStore;

// The state behind the Notes tile: the in-app drafts, the latest listing of the vault, the
// pins, the one field (capture or search), the open note with its editor and the message
// line. It owns no files: notes are read and written through the vault, drafts through the
// drafts store, each vault call on the queue "vetra.notes" (one at a time, in order), its
// result applied on the main thread and dropped when it concerns a note no longer open.
// Main thread only. Every observed property tells `changed` only when its value changes.
class NotesController : public QObject {
    Q_OBJECT
public:
    struct OpenNote {
        QString key;
        NoteRow::Kind kind = NoteRow::Kind::draft;
        QString title;
        std::optional<QString> path;
        std::optional<QString> id;
        std::optional<QString> obsidianUrl;
        QString folder;
        std::optional<QString> via;
        double at = 0;
        QString front;
        QString body;
        double mtime = 0;
        bool readable = false;
        bool operator==(const OpenNote&) const = default;
    };

    struct Message {
        struct Theirs {
            QString text;
            double mtime = 0;
            NoteBase base; // the bytes `text` was read from
        };
        QString text;
        std::optional<Theirs> theirs;
        std::optional<QString> mine;
        // The time of `theirs` is not compared.
        bool operator==(const Message& other) const;
    };

    struct Empty {
        QString title;
        QString sub;
        bool operator==(const Empty&) const = default;
    };

    // What the controller reaches outside itself.
    struct Deps {
        std::shared_ptr<NotesVault> vault;
        NoteDrafts* drafts = nullptr;
        VetraStore* store = nullptr; // heard for "notes", "notePins" and "notesInAppOnly"
        TileContext* context = nullptr;
        // Registers a listener for changed connections (the hub's onChange).
        std::function<Subscription(Connections::Listener)> onConnections;
        // Asks the user for the vault folder: the chosen folder, or nothing when cancelled.
        std::function<std::optional<QString>(const QString& title, const QString& prompt, const QString& start)>
            pickFolder;
        // Saves a chosen vault folder (the hub's chooseVault).
        std::function<QCoro::Task<void>(QString folder)> saveVault;
        std::function<double()> now;
        // Told of a capture the disk refused (full, read-only): it says so where the user is
        // and has the capture written again until it goes in. Without one a refused capture
        // stays a draft that says why.
        SaveWatch* saves = nullptr;
    };

    static inline const QString unsavedWarning = QStringLiteral("Unsaved. Ctrl S saves, Esc again throws it away.");
    static inline const QString noObsidian = QStringLiteral("No app on this computer opens Obsidian links.");
    static inline const QString keptWords =
        QStringLiteral("Yours is kept until you save it as a copy or throw it away.");

    explicit NotesController(Deps deps, QObject* parent = nullptr);
    ~NotesController() override;

    // What the app's controller is made from: the app's store, the run's connections hub `hub`, tile context
    // and folder chooser; its vault and drafts are the run's, filled by whoever builds it.
    static Deps forApp(TileContext& ctx, Connections& hub);

    // --- observed state ---
    const QList<Draft>& drafts() const { return drafts_; }
    const QList<VaultNote>& vaultNotes() const { return vaultNotes_; }
    const QList<VaultNote>& found() const { return found_; }
    bool vaultConnected() const { return vaultConnected_; }
    bool needsAccess() const { return needsAccess_; }
    const QString& vaultName() const { return vaultName_; }
    const QSet<QString>& pins() const { return pins_; }
    bool searching() const { return searching_; }
    const QString& query() const { return query_; }
    const QString& field() const { return field_; }
    const std::optional<QString>& arriving() const { return arriving_; }
    const std::optional<QString>& focusedKey() const { return focusedKey_; }
    const std::optional<OpenNote>& open() const { return open_; }
    bool editing() const { return editing_; }
    const QString& editorText() const { return editorText_; }
    bool armedDiscard() const { return armedDiscard_; }
    const std::optional<Message>& message() const { return message_; }

    // Set by the views.
    void setField(const QString& text);
    void setFocusedKey(const std::optional<QString>& key);
    void setEditorText(const QString& text);
    void setArmedDiscard(bool armed);
    void setMessage(const std::optional<Message>& message);

    // --- start and listing ---
    void start();
    bool started() const { return started_; }
    void reloadDrafts();
    void refreshVault();
    QList<NoteRow> allRows() const;
    QString meta() const;
    Empty empty() const;
    FolderWatcher* watcher() const { return watcher_; }

    // --- capture and search ---
    void capture();
    void submit();
    bool escape();
    void startSearch();
    void endSearch();
    void fieldChanged();
    QList<NoteRow> visibleRows() const;
    void togglePin(const QString& key);

    // --- opening, editing and saving ---
    void openNote(const QString& key);
    void closeNote();
    std::optional<Draft> currentDraft() const;
    void startEditing();
    void stopEditing();
    void editorEscape();
    void saveEdit();
    void showTheirs();
    void saveMineAsCopy();
    // Drops the user's text a conflict kept, on the user's say.
    void throwMineAway();
    // A save conflict holds the user's text with its answers: until one of them is chosen the
    // note stays open and Escape lets nothing go.
    bool keepsMine() const { return message_ && message_->mine; }
    // The conflict holds the text that is still in the editor, beside its answers: the editor
    // is left by an answer, and what is typed there meanwhile is the text the answers keep.
    bool editingKeptText() const { return editing_ && message_ && message_->mine && message_->theirs; }
    // Opens the open vault note in Obsidian; when no app here takes the link the note's box
    // says so.
    void openInObsidian();
    void tick(int line);
    QString obsidianLink(const QString& name) const;

    // --- moving drafts and choosing the vault ---
    void draftToVault();
    void moveAllToVault();
    void deleteDraft();
    void chooseVault();

    // Tests: waits until every vault call queued so far has run (their results are then
    // waiting in the event loop).
    void drainQueue();
    // The vault calls in flight (queued and not yet applied).
    int busy() const { return busy_; }

    static constexpr int listLimit = 60;
    static constexpr int searchLimit = 30;
    static constexpr int searchPauseMs = 180;

signals:
    void changed();
    // The key of the open note changed (also to and from none).
    void openKeyChanged();
    // Escape in an editor whose text a save conflict holds: nothing is let go, and the keys
    // are wanted on the conflict's answers, which are the ways on.
    void answerWanted();

private:
    struct SaveLine;

    template <class T> void assign(T& member, const T& value);
    double now() const;
    void rewatch();
    void listed(const VaultNotesResult& result);
    void read(const QString& path, const QString& key);
    void reopenIfChanged();
    // The vault's answer to a capture; `told` when the user is there to be shown it (not a
    // capture of the last run taken on at start).
    void captured(const Draft& draft, const NoteWrite& write, bool told = true);
    // Takes on to the vault the captures the last run kept but never saw answered.
    void resumeCaptures();
    // Writes again the captures the disk refused, each once at a time.
    void retryCaptures();
    static QString capturesWords() { return QStringLiteral("your new notes"); }
    // What a capture's draft says while the vault has not answered.
    static QString savingWords() { return QStringLiteral("Saving to the vault"); }
    void fail(const QString& reason, const std::optional<NoteSave::Conflict>& conflict);
    void updateDraftFromText(const QString& text);
    void runSearch(quint64 seq, quint64 generation, const QString& query, QSet<QString> listed);
    // True when the editor holds changes that closing now would drop; arms the discard the
    // first time.
    bool holdForUnsaved();
    void reread();
    void saveDraftsAndMark(const QList<Draft>& drafts);
    void flash(int mood, double ms);
    void toast(const QString& text);
    void setOpen(const std::optional<OpenNote>& note);
    void setBase(const NoteBase& base);
    // Runs `work` on the queue and `done` with its result on the main thread while the
    // controller lives.
    template <class R> void background(std::function<R()> work, std::function<void(R)> done);

    Deps deps_;
    std::unique_ptr<SerialQueue> queue_;
    // The drafts (by id) the disk refused, and those of them on their way to it again.
    QSet<QString> refused_;
    QSet<QString> retrying_;
    QList<Draft> drafts_;
    QList<VaultNote> vaultNotes_;
    QList<VaultNote> found_;
    bool vaultConnected_ = false;
    bool needsAccess_ = false;
    QString vaultName_;
    QSet<QString> pins_;
    bool searching_ = false;
    QString query_;
    QString field_;
    QString captureStash_;
    std::optional<QString> arriving_;
    std::optional<QString> focusedKey_;
    std::optional<OpenNote> open_;
    bool editing_ = false;
    QString editorText_;
    bool armedDiscard_ = false;
    std::optional<Message> message_;

    FolderWatcher* watcher_ = nullptr;
    QList<Subscription> subs_;
    quint64 searchSeq_ = 0;
    quint64 searchGeneration_ = 0;
    QTimer* searchWork_ = nullptr;
    std::function<void()> pendingSearch_;
    bool started_ = false;
    int busy_ = 0;
    std::shared_ptr<SaveLine> line_;
};

} // namespace vetra
