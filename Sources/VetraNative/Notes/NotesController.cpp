#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/WorkOpen.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Notes/Markdown.h"
#include "VetraCore/Notes/VaultRules.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Notes/FolderWatcher.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Support/SaveWatch.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QTimer>

#include <cmath>
#include <mutex>

namespace vetra {

// The base of the saves of one open note: the bytes the editor's text started from. Saves
// run one after another on the queue, and each takes the bytes the one before it wrote, so a
// second tick never starts from a text the first one has already replaced. A base learnt on
// the main thread (a read) only counts when it comes from a later call than the base held.
struct NotesController::SaveLine {
    std::mutex mutex;
    NoteBase base;
    quint64 from = 0;

    void offer(const NoteBase& bytes, quint64 seq) {
        std::lock_guard lock(mutex);
        if (seq < from) return;
        base = bytes;
        from = seq;
    }
    NoteBase take() {
        std::lock_guard lock(mutex);
        return base;
    }
};

namespace notesControllerDetail {

quint64 nextJob() {
    static quint64 counter = 0; // main thread only
    return ++counter;
}

} // namespace notesControllerDetail

using namespace notesControllerDetail;

bool NotesController::Message::operator==(const Message& other) const {
    const bool theirsEqual = theirs.has_value() == other.theirs.has_value() && (!theirs || theirs->text == other.theirs->text);
    return text == other.text && theirsEqual && mine == other.mine;
}

NotesController::NotesController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), queue_(std::make_unique<SerialQueue>(QStringLiteral("vetra.notes"))),
      searchWork_(new QTimer(this)), line_(std::make_shared<SaveLine>()) {
    searchWork_->setSingleShot(true);
    searchWork_->setInterval(searchPauseMs);
    connect(searchWork_, &QTimer::timeout, this, [this] {
        if (auto run = std::move(pendingSearch_)) run();
    });
}

NotesController::~NotesController() {
    subs_.clear();
    // Work still queued finishes first; its results find no controller.
    queue_.reset();
}

NotesController::Deps NotesController::forApp(TileContext& ctx, Connections& hub) {
    Deps d;
    d.store = &VetraStore::shared();
    d.context = &ctx;
    d.onConnections = [h = &hub](Connections::Listener fn) { return h->onChange(std::move(fn)); };
    d.pickFolder = [](const QString& title, const QString& prompt, const QString& start) -> std::optional<QString> {
        QFileDialog dialog(nullptr, title, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.raise();
        dialog.activateWindow();
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front();
    };
    d.saveVault = [h = &hub](QString folder) -> QCoro::Task<void> { co_await h->chooseVault(folder); };
    return d;
}

template <class T> void NotesController::assign(T& member, const T& value) {
    if (member == value) return;
    member = value;
    emit changed();
}

double NotesController::now() const {
    return deps_.now ? deps_.now() : double(QDateTime::currentMSecsSinceEpoch());
}

template <class R> void NotesController::background(std::function<R()> work, std::function<void(R)> done) {
    ++busy_;
    QPointer<QObject> self(this);
    queue_->async([self, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<R>(work());
        SerialQueue::onMain(self, [self, result, done = std::move(done)] {
            auto* controller = static_cast<NotesController*>(self.data());
            --controller->busy_;
            done(std::move(*result));
        });
    });
}

void NotesController::drainQueue() { queue_->sync([] {}); }

void NotesController::setField(const QString& text) { assign(field_, text); }
void NotesController::setFocusedKey(const std::optional<QString>& key) { assign(focusedKey_, key); }
void NotesController::setEditorText(const QString& text) {
    // Typed on beside a conflict's box, the text is what its answers keep, not what was saved.
    if (editingKeptText()) message_->mine = text;
    assign(editorText_, text);
}
void NotesController::setArmedDiscard(bool armed) { assign(armedDiscard_, armed); }
void NotesController::setMessage(const std::optional<Message>& message) {
    // Equal messages may still differ in their time; the newer one is kept silently.
    if (message_ == message) {
        message_ = message;
        return;
    }
    message_ = message;
    emit changed();
}

void NotesController::setOpen(const std::optional<OpenNote>& note) {
    const std::optional<QString> before = open_ ? std::optional<QString>(open_->key) : std::nullopt;
    const std::optional<QString> after = note ? std::optional<QString>(note->key) : std::nullopt;
    assign(open_, note);
    if (before != after) emit openKeyChanged();
}

void NotesController::setBase(const NoteBase& base) { line_->offer(base, nextJob()); }

void NotesController::flash(int mood, double ms) {
    if (deps_.context) deps_.context->flash(static_cast<Mood>(mood), ms);
}

void NotesController::toast(const QString& text) {
    if (deps_.context) deps_.context->toast(text, 2.6);
}

// ---------------------------------------------------------------------------------------
// Start and listing

void NotesController::start() {
    if (started_) return;
    started_ = true;
    if (deps_.drafts) {
        deps_.drafts->seedWelcome();
        assign(drafts_, deps_.drafts->drafts());
        assign(pins_, deps_.drafts->pins());
    }
    QPointer<NotesController> self(this);
    watcher_ = new FolderWatcher([self] {
        if (self) self->refreshVault();
    }, this);
    if (deps_.onConnections)
        subs_.append(deps_.onConnections([self](const QList<ConnectionId>& ids) {
            if (!ids.contains(ConnectionId::obsidian)) return;
            SerialQueue::onMain([self] {
                if (!self) return;
                self->rewatch();
                self->refreshVault();
            });
        }));
    if (deps_.store)
        subs_.append(deps_.store->onWrite([self](const JSONObject& patch) {
            if (!patch.contains(QStringLiteral("notes")) && !patch.contains(QStringLiteral("notePins")) &&
                !patch.contains(QStringLiteral("notesInAppOnly")))
                return;
            SerialQueue::onMain([self] {
                if (self) self->reloadDrafts();
            });
        }));
    rewatch();
    refreshVault();
    resumeCaptures();
}

void NotesController::rewatch() {
    if (!watcher_ || !deps_.vault) return;
    if (deps_.vault->needsAccess())
        watcher_->stop();
    else
        watcher_->watch(NotesVault::folders(deps_.vault->vaultPath()));
}

void NotesController::reloadDrafts() {
    if (!deps_.drafts) return;
    const auto merged = NotesModel::mergeDrafts(drafts_, deps_.drafts->drafts(), deps_.drafts->deleted());
    assign(pins_, deps_.drafts->pins());
    if (!merged.changed && !merged.write) return;
    assign(drafts_, merged.drafts);
    // A renamed draft stays open, focused and pinned under its new key.
    bool repin = false;
    for (auto it = merged.renamed.cbegin(); it != merged.renamed.cend(); ++it) {
        Draft was, now;
        was.id = it.key();
        now.id = it.value();
        const QString from = NotesModel::draftKey(was, 0), to = NotesModel::draftKey(now, 0);
        if (open_ && open_->kind == NoteRow::Kind::draft && open_->id == it.key()) {
            OpenNote o = *open_;
            o.id = it.value();
            o.key = to;
            setOpen(o);
        }
        if (focusedKey_ == from) setFocusedKey(to);
        if (arriving_ == from) assign(arriving_, std::optional<QString>(to));
        if (pins_.contains(from)) {
            QSet<QString> pins = pins_;
            pins.remove(from);
            pins.insert(to);
            assign(pins_, pins);
            repin = true;
        }
    }
    if (merged.write) deps_.drafts->save(drafts_);
    if (repin) deps_.drafts->savePins(pins_);
}

void NotesController::refreshVault() {
    if (!deps_.vault) return;
    auto vault = deps_.vault;
    background<VaultNotesResult>([vault] { return vault->list(listLimit); },
                                 [this](VaultNotesResult result) { listed(result); });
}

void NotesController::listed(const VaultNotesResult& result) {
    assign(vaultConnected_, result.ok);
    assign(needsAccess_, result.needsAccess);
    assign(vaultNotes_, result.notes);
    if (result.vault) assign(vaultName_, *result.vault);
    if (open_ && open_->kind == NoteRow::Kind::vault && !editing_) reopenIfChanged();
}

QList<NoteRow> NotesController::allRows() const {
    return NotesModel::rows(vaultNotes_ + found_, drafts_, pins_, vaultName_.isEmpty() ? QStringLiteral("Vault") : vaultName_,
                            now());
}

QString NotesController::meta() const {
    const qsizetype n = NotesModel::movable(drafts_).size();
    if (vaultConnected_) return n == 0 ? vaultName_ : vaultName_ + QStringLiteral(", ") + QString::number(n) + QStringLiteral(" not saved");
    return n == 0 ? QString() : QString::number(n) + QStringLiteral(" in Pindle");
}

NotesController::Empty NotesController::empty() const {
    if (searching_ && !query_.isEmpty())
        return {QStringLiteral("Nothing by that name."),
                QStringLiteral("Search reads every note in Vetra/Notes and the vault root.")};
    if (needsAccess_)
        return {QStringLiteral("Your vault is in a folder Pindle has not been given yet."),
                QStringLiteral("Choose it once and Pindle can read it from then on.")};
    if (vaultConnected_)
        return {QStringLiteral("An empty page."),
                QStringLiteral("Type a thought and press Enter. It goes to Vetra/Notes in your vault.")};
    return {QStringLiteral("Jot a thought. It stays here till a vault is set."),
            QStringLiteral("Connect Obsidian in Setup and they go to your vault. Until then Pindle keeps them.")};
}

// ---------------------------------------------------------------------------------------
// Capture and search

void NotesController::capture() {
    const QString text = field_.trimmed();
    if (text.isEmpty()) return;
    setField(QString());
    const auto split = NotesModel::splitCapture(text);
    Draft draft;
    draft.id = NotesModel::newId();
    draft.title = Text::graphemePrefix(split.title, 80);
    draft.body = split.body;
    draft.by = savingWords();
    draft.when = QStringLiteral("just now");
    draft.saved = false;
    draft.updatedAt = JSDate::iso(std::floor(now()));
    QList<Draft> list = drafts_;
    list.prepend(draft);
    assign(drafts_, list);
    assign(arriving_, std::optional<QString>(NotesModel::draftKey(draft, 0)));
    // The list shows the note from now on, so it is kept from now on, saying it is still on
    // its way: a run that ends before the vault answers (the app killed, the power gone)
    // finds it next time and takes it on to the vault.
    if (deps_.drafts) deps_.drafts->save(drafts_);
    if (!deps_.vault) return;
    auto vault = deps_.vault;
    background<NoteWrite>([vault, draft] { return vault->writeNote(draft.title, draft.body, false); },
                          [this, draft](NoteWrite write) { captured(draft, write); });
}

void NotesController::resumeCaptures() {
    if (!deps_.vault) return;
    auto vault = deps_.vault;
    for (const Draft& d : std::as_const(drafts_)) {
        if (!d.id || d.by != savingWords()) continue;
        // The vault may have taken it just before the last run ended: then it is not written
        // twice.
        background<NoteWrite>(
            [vault, d] {
                if (const auto path = vault->capturedNote(d.title, d.body)) return NoteWrite::written(*path);
                return vault->writeNote(d.title, d.body, false);
            },
            [this, d](NoteWrite write) { captured(d, write, false); });
    }
}

void NotesController::retryCaptures() {
    auto vault = deps_.vault;
    QSet<QString> still;
    for (const Draft& d : std::as_const(drafts_)) {
        if (!d.id || !refused_.contains(*d.id)) continue;
        still.insert(*d.id);
        if (!vault || retrying_.contains(*d.id)) continue;
        retrying_.insert(*d.id);
        // A write that went in though its answer was lost is not made twice.
        background<NoteWrite>(
            [vault, d] {
                if (const auto path = vault->capturedNote(d.title, d.body)) return NoteWrite::written(*path);
                return vault->writeNote(d.title, d.body, false);
            },
            [this, d](NoteWrite write) {
                retrying_.remove(*d.id);
                captured(d, write, false);
            });
    }
    // A refused draft the user threw away meanwhile is not written.
    refused_ = still;
    if (refused_.isEmpty() && deps_.saves) deps_.saves->saved(capturesWords());
}

void NotesController::captured(const Draft& draft, const NoteWrite& write, bool told) {
    if (write.target == NoteWrite::Target::local && write.error && draft.id && deps_.saves) {
        // The disk refused it: said where the user is, and written again until it goes in.
        refused_.insert(*draft.id);
        QPointer<NotesController> self(this);
        deps_.saves->failed(capturesWords(), write.error, [self] {
            if (!self) return true;
            self->retryCaptures();
            return false; // the writes answer later, and say so themselves
        });
    }
    if (write.target == NoteWrite::Target::local) {
        QList<Draft> list = drafts_;
        for (Draft& d : list)
            if (d.id == draft.id) {
                d.by = write.reason.value_or(QStringLiteral("Not saved: unknown error."));
                assign(drafts_, list);
                if (deps_.drafts) deps_.drafts->save(drafts_);
                if (told) flash(int(Mood::thinking), 900);
                return;
            }
        return;
    }
    if (draft.id && refused_.remove(*draft.id) && refused_.isEmpty() && deps_.saves)
        deps_.saves->saved(capturesWords());
    // The note is a file of the vault now. A draft edited meanwhile stays: its newer text is
    // not in that file.
    QList<Draft> list;
    bool kept = false;
    for (const Draft& d : drafts_) {
        if (d.id == draft.id && (d.title != draft.title || d.body != draft.body)) kept = true;
        if (d.id != draft.id || kept) list.append(d);
    }
    assign(drafts_, list);
    if (draft.id && !kept && deps_.drafts) deps_.drafts->markDeleted(*draft.id);
    if (write.path && told) assign(arriving_, std::optional<QString>(NotesModel::vaultKey(*write.path)));
    if (deps_.drafts) deps_.drafts->save(drafts_);
    refreshVault();
    if (told) flash(int(Mood::happy), 900);
}

void NotesController::submit() {
    if (!searching_) {
        capture();
        return;
    }
    const auto rows = visibleRows();
    if (!rows.isEmpty()) openNote(rows.front().key);
}

bool NotesController::escape() {
    if (searching_) {
        if (!field_.isEmpty()) {
            ++searchGeneration_;
            searchWork_->stop();
            pendingSearch_ = nullptr;
            setField(QString());
            assign(query_, QString());
            assign(found_, QList<VaultNote>());
        } else {
            endSearch();
        }
        return true;
    }
    if (field_.isEmpty()) return false;
    setField(QString());
    return true;
}

void NotesController::startSearch() {
    if (searching_) return;
    assign(searching_, true);
    captureStash_ = field_;
    setField(QString());
    assign(query_, QString());
}

void NotesController::endSearch() {
    assign(searching_, false);
    assign(query_, QString());
    assign(found_, QList<VaultNote>());
    setField(captureStash_);
    captureStash_.clear();
    ++searchGeneration_;
    searchWork_->stop();
    pendingSearch_ = nullptr;
}

void NotesController::fieldChanged() {
    if (!searching_) return;
    assign(query_, field_.trimmed());
    ++searchGeneration_;
    searchWork_->stop();
    pendingSearch_ = nullptr;
    if (query_.isEmpty()) {
        assign(found_, QList<VaultNote>());
        return;
    }
    const quint64 seq = ++searchSeq_;
    QSet<QString> listed;
    for (const VaultNote& n : vaultNotes_)
        listed.insert(n.path);
    const quint64 generation = searchGeneration_;
    const QString query = query_;
    pendingSearch_ = [this, seq, generation, query, listed] { runSearch(seq, generation, query, listed); };
    searchWork_->start();
}

void NotesController::runSearch(quint64 seq, quint64 generation, const QString& query, QSet<QString> listed) {
    if (!deps_.vault || generation != searchGeneration_) return;
    auto vault = deps_.vault;
    background<VaultNotesResult>([vault, query] { return vault->search(query, searchLimit); },
                                 [this, seq, generation, listed](VaultNotesResult result) {
                                     if (generation != searchGeneration_ || seq != searchSeq_ || !searching_) return;
                                     QList<VaultNote> hits;
                                     for (const VaultNote& n : result.notes)
                                         if (!listed.contains(n.path)) hits.append(n);
                                     assign(found_, hits);
                                 });
}

QList<NoteRow> NotesController::visibleRows() const {
    const QList<NoteRow> rows = allRows();
    if (!searching_ || query_.isEmpty()) return rows;
    QSet<QString> hits;
    for (const VaultNote& n : found_)
        hits.insert(NotesModel::vaultKey(n.path));
    QList<NoteRow> out;
    for (const NoteRow& r : rows)
        if (hits.contains(r.key) || NotesModel::matches(r, query_)) out.append(r);
    return out;
}

void NotesController::togglePin(const QString& key) {
    QSet<QString> pins = pins_;
    if (!pins.remove(key)) pins.insert(key);
    if (deps_.drafts)
        deps_.drafts->savePins(pins);
    else
        assign(pins_, pins);
}

// ---------------------------------------------------------------------------------------
// Opening, editing and saving

bool NotesController::holdForUnsaved() {
    if (keepsMine()) return true;
    if (!editing_ || !open_ || editorText_ == open_->body || armedDiscard_) return false;
    setArmedDiscard(true);
    setMessage(Message{unsavedWarning, std::nullopt, std::nullopt});
    return true;
}

void NotesController::openNote(const QString& key) {
    if (open_ && open_->key != key && holdForUnsaved()) return;
    setMessage(std::nullopt);
    assign(editing_, false);
    assign(armedDiscard_, false);
    if (key.startsWith(QLatin1String("v:"))) {
        const QString path = key.mid(2);
        std::optional<VaultNote> note;
        for (const auto* list : {&vaultNotes_, &found_}) {
            for (const VaultNote& n : *list)
                if (n.path == path) {
                    note = n;
                    break;
                }
            if (note) break;
        }
        if (!note) return;
        OpenNote o;
        o.key = key;
        o.kind = NoteRow::Kind::vault;
        o.title = note->title;
        o.path = path;
        o.obsidianUrl = note->obsidianUrl;
        o.folder = note->folder;
        o.via = note->via;
        o.at = note->mtime;
        o.body = note->snippet.isEmpty() ? note->firstLine : note->snippet;
        o.mtime = note->mtime;
        o.readable = false;
        line_ = std::make_shared<SaveLine>();
        setOpen(o);
        read(path, key);
        return;
    }
    for (int i = 0; i < drafts_.size(); ++i) {
        const Draft& d = drafts_[i];
        if (NotesModel::draftKey(d, i) != key) continue;
        OpenNote o;
        o.key = key;
        o.kind = NoteRow::Kind::draft;
        o.title = d.title;
        o.id = d.id;
        o.folder = NotesModel::draftPlace(d);
        o.via = d.via;
        const auto at = d.updatedAt ? Clock::parseISO(*d.updatedAt) : std::nullopt;
        o.at = at.value_or(now());
        o.body = NotesModel::draftText(d);
        o.readable = true;
        line_ = std::make_shared<SaveLine>();
        setOpen(o);
        return;
    }
}

void NotesController::read(const QString& path, const QString& key) {
    if (!deps_.vault) return;
    auto vault = deps_.vault;
    const quint64 job = nextJob();
    background<NoteRead>([vault, path] { return vault->read(path); }, [this, key, job](NoteRead result) {
        if (!open_ || open_->key != key) return;
        if (!result.ok) {
            setMessage(Message{result.reason, std::nullopt, std::nullopt});
            return;
        }
        const auto parts = NotesModel::splitFrontmatter(result.text);
        OpenNote o = *open_;
        o.front = parts.front;
        o.body = parts.body;
        o.mtime = result.mtime;
        o.readable = true;
        line_->offer(result.base, job);
        setOpen(o);
    });
}

void NotesController::reopenIfChanged() {
    if (!open_ || open_->kind != NoteRow::Kind::vault || !open_->path) return;
    const QString path = *open_->path;
    std::optional<VaultNote> listedNote;
    for (const VaultNote& n : vaultNotes_)
        if (n.path == path) {
            listedNote = n;
            break;
        }
    if (!listedNote || std::abs(listedNote->mtime - open_->mtime) <= 1) return;
    auto vault = deps_.vault;
    const QString key = open_->key;
    const QString title = listedNote->title;
    const quint64 job = nextJob();
    background<NoteRead>([vault, path] { return vault->read(path); }, [this, key, title, job](NoteRead result) {
        if (!open_ || open_->key != key || editing_ || !result.ok) return;
        const auto parts = NotesModel::splitFrontmatter(result.text);
        OpenNote o = *open_;
        o.front = parts.front;
        o.body = parts.body;
        o.mtime = result.mtime;
        o.at = result.mtime;
        o.title = title;
        o.readable = true;
        line_->offer(result.base, job);
        setOpen(o);
    });
}

void NotesController::closeNote() {
    if (!open_) return;
    if (holdForUnsaved()) return;
    const QString key = open_->key;
    if (editing_) stopEditing();
    setOpen(std::nullopt);
    setMessage(std::nullopt);
    setFocusedKey(key);
}

std::optional<Draft> NotesController::currentDraft() const {
    if (!open_ || open_->kind != NoteRow::Kind::draft) return std::nullopt;
    for (const Draft& d : drafts_)
        if (d.id == open_->id && d.id) return d;
    return std::nullopt;
}

void NotesController::startEditing() {
    if (!open_ || !open_->readable) return;
    // The text first, so the editor is made with it and its caret starts at its end.
    setEditorText(open_->body);
    assign(armedDiscard_, false);
    // What a conflict kept of the user's stays offered until it is saved or thrown away.
    if (!message_ || !message_->mine) setMessage(std::nullopt);
    assign(editing_, true);
}

void NotesController::stopEditing() {
    assign(editing_, false);
    assign(armedDiscard_, false);
    // Leaving the editor after a conflict keeps the user's text with its answers: a copy, or
    // thrown away on purpose.
    if (message_ && message_->mine) return;
    setMessage(std::nullopt);
}

void NotesController::throwMineAway() {
    if (!message_ || !message_->mine) return;
    setMessage(std::nullopt);
    if (editing_) stopEditing();
    reread();
}

void NotesController::openInObsidian() {
    if (!open_ || !open_->obsidianUrl) return;
    if (WorkOpen::url(*open_->obsidianUrl)) return;
    // A conflict's box keeps its answers; otherwise the failure shows where the user looked.
    if (!keepsMine()) setMessage(Message{noObsidian, std::nullopt, std::nullopt});
}

void NotesController::reread() {
    // The conflict is settled: the note shows what is on disk now, not the text it opened with.
    if (open_ && open_->kind == NoteRow::Kind::vault && open_->path) read(*open_->path, open_->key);
}

void NotesController::editorEscape() {
    // The conflict's box with the user's text and its answers stays as it is, and so does
    // the editor: nothing typed goes until "Save mine as a copy" or "Throw mine away". The
    // keys go to the answers.
    if (keepsMine()) {
        if (editing_) emit answerWanted();
        return;
    }
    if (open_ && editorText_ != open_->body && !armedDiscard_) {
        setArmedDiscard(true);
        setMessage(Message{unsavedWarning, std::nullopt, std::nullopt});
        return;
    }
    stopEditing();
}

void NotesController::saveEdit() {
    if (!open_ || !editing_) return;
    const QString text = editorText_;
    if (open_->kind == NoteRow::Kind::draft) {
        updateDraftFromText(text);
        stopEditing();
        return;
    }
    if (!open_->path || !deps_.vault) return;
    auto vault = deps_.vault;
    auto line = line_;
    const QString path = *open_->path, key = open_->key, full = open_->front + text;
    const quint64 job = nextJob();
    background<NoteSave>(
        [vault, line, path, full, job] {
            const NoteSave r = vault->save(path, full, line->take());
            if (r.ok) line->offer(r.base, job);
            return r;
        },
        [this, key, text](NoteSave result) {
            if (!open_ || open_->key != key) return;
            if (!result.ok) {
                fail(result.reason, result.conflict);
                return;
            }
            OpenNote o = *open_;
            o.body = text;
            o.mtime = result.mtime;
            o.at = result.mtime;
            static const JSRe heading(QStringLiteral("^\\s*#{1,6}\\s+(.*?)\\s*#*$"));
            for (const QString& line : text.split(u'\n')) {
                if (line.trimmed().isEmpty()) continue;
                if (const auto m = heading.exec(line)) o.title = m->groups.value(1).value_or(QString()).trimmed();
                break;
            }
            setOpen(o);
            // The saved text answers what a conflict kept.
            setMessage(std::nullopt);
            stopEditing();
            flash(int(Mood::happy), 700);
        });
}

void NotesController::fail(const QString& reason, const std::optional<NoteSave::Conflict>& conflict) {
    if (conflict)
        setMessage(Message{reason, Message::Theirs{conflict->text, conflict->mtime, conflict->base},
                           editing_ ? std::optional<QString>(editorText_) : std::nullopt});
    else
        setMessage(Message{reason, std::nullopt, std::nullopt});
}

void NotesController::showTheirs() {
    if (!message_ || !message_->theirs || !open_) return;
    const auto parts = NotesModel::splitFrontmatter(message_->theirs->text);
    OpenNote o = *open_;
    o.front = parts.front;
    o.body = parts.body;
    o.mtime = message_->theirs->mtime;
    setBase(message_->theirs->base);
    const std::optional<QString> mine = message_->mine;
    setOpen(o);
    // Their text is the note now; the user's stays in hand until it is saved as a copy or
    // thrown away.
    setMessage(mine ? std::optional<Message>(Message{keptWords, std::nullopt, mine}) : std::nullopt);
    if (editing_) stopEditing();
}

void NotesController::saveMineAsCopy() {
    if (!open_ || !message_ || !message_->mine || !deps_.vault) return;
    const QString body = NotesModel::withoutTitle(*message_->mine, open_->title).text.trimmed();
    const QString title = open_->title + QStringLiteral(" (from Pindle)");
    auto vault = deps_.vault;
    background<NoteWrite>([vault, title, body] { return vault->writeNote(title, body, false); },
                          [this](NoteWrite write) {
                              if (write.target == NoteWrite::Target::obsidian)
                                  toast(QStringLiteral("Saved as a copy in Vetra/Notes"));
                              else
                                  toast(write.reason.value_or(QStringLiteral("Not saved")));
                              if (write.target == NoteWrite::Target::local) return;
                              setMessage(std::nullopt);
                              stopEditing();
                              refreshVault();
                              reread();
                          });
}

void NotesController::tick(int line) {
    if (!open_) return;
    const QString before = open_->body;
    const QString after = Markdown::toggleTaskLine(before, line);
    if (after == before) return;
    if (open_->kind == NoteRow::Kind::vault) {
        if (!open_->path || !deps_.vault) return;
        OpenNote o = *open_;
        o.body = after;
        setOpen(o);
        auto vault = deps_.vault;
        auto saveLine = line_;
        const QString path = *open_->path, key = open_->key, full = open_->front + after;
        const quint64 job = nextJob();
        background<NoteSave>(
            [vault, saveLine, path, full, job] {
                const NoteSave r = vault->save(path, full, saveLine->take());
                if (r.ok) saveLine->offer(r.base, job);
                return r;
            },
            [this, key, before, after](NoteSave result) {
                if (!open_ || open_->key != key) return;
                OpenNote o = *open_;
                if (!result.ok) {
                    // Only this tick is taken back; a later tick's body stays when it was saved.
                    if (o.body == after) o.body = before;
                    setOpen(o);
                    fail(result.reason, result.conflict);
                    return;
                }
                if (result.mtime > o.mtime) o.mtime = result.mtime;
                setOpen(o);
            });
        return;
    }
    OpenNote o = *open_;
    o.body = after;
    setOpen(o);
    updateDraftFromText(after);
}

void NotesController::updateDraftFromText(const QString& text) {
    const auto draft = currentDraft();
    if (!draft) return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < drafts_.size(); ++i)
        if (drafts_[i].id == draft->id) {
            at = i;
            break;
        }
    if (at < 0) return;
    const auto split = NotesModel::fromDraftText(text, draft->title);
    QString title = Text::graphemePrefix(split.title, 80);
    if (title.isEmpty()) title = draft->title;
    QList<Draft> list = drafts_;
    list[at].title = title;
    list[at].body = split.body;
    list[at].updatedAt = JSDate::iso(std::floor(now()));
    assign(drafts_, list);
    OpenNote o = *open_;
    o.title = title;
    o.body = NotesModel::draftText(list[at]);
    o.at = now();
    setOpen(o);
    if (deps_.drafts) deps_.drafts->save(drafts_);
}

QString NotesController::obsidianLink(const QString& name) const {
    return QStringLiteral("obsidian://open?vault=") + VaultRules::encodeURIComponent(vaultName_) +
           QStringLiteral("&file=") + VaultRules::encodeURIComponent(name);
}

// ---------------------------------------------------------------------------------------
// Moving drafts and choosing the vault

void NotesController::draftToVault() {
    const auto draft = currentDraft();
    if (!draft || !deps_.vault) return;
    auto vault = deps_.vault;
    const Draft moving = *draft;
    background<NoteWrite>([vault, moving] { return vault->writeNote(moving.title, moving.body, false); },
                          [this, moving](NoteWrite write) {
                              QList<Draft> list = drafts_;
                              if (write.target == NoteWrite::Target::local) {
                                  for (Draft& d : list)
                                      if (d.id == moving.id) {
                                          d.by = write.reason.value_or(moving.by);
                                          assign(drafts_, list);
                                          if (deps_.drafts) deps_.drafts->save(drafts_);
                                          setMessage(Message{d.by, std::nullopt, std::nullopt});
                                          return;
                                      }
                                  return;
                              }
                              // A draft edited while it was being written stays, with its newer text.
                              bool edited = false;
                              QList<Draft> kept;
                              for (const Draft& d : list) {
                                  if (d.id == moving.id && (d.title != moving.title || d.body != moving.body)) edited = true;
                                  if (d.id != moving.id || edited) kept.append(d);
                              }
                              assign(drafts_, kept);
                              if (moving.id && !edited && deps_.drafts) deps_.drafts->markDeleted(*moving.id);
                              if (deps_.drafts) deps_.drafts->save(drafts_);
                              toast(QStringLiteral("Written to ") +
                                    (vaultName_.isEmpty() ? QStringLiteral("the vault") : vaultName_));
                              if (!edited) closeNote();
                              refreshVault();
                          });
}

void NotesController::moveAllToVault() {
    const QList<Draft> moving = NotesModel::movable(drafts_);
    if (moving.isEmpty() || !deps_.vault) return;
    auto vault = deps_.vault;
    background<QList<Draft>>(
        [vault, moving] {
            QList<Draft> moved;
            for (const Draft& d : moving)
                if (vault->writeNote(d.title, d.body, d.via == QLatin1String("voice")).target ==
                    NoteWrite::Target::obsidian)
                    moved.append(d);
            return moved;
        },
        [this, tried = moving.size()](QList<Draft> moved) {
            // Drafts are matched by id and by the text that was written: one edited meanwhile
            // stays in the app with its newer text.
            QSet<QString> gone;
            for (const Draft& m : moved)
                if (m.id)
                    for (const Draft& d : drafts_)
                        if (d.id == m.id && d.title == m.title && d.body == m.body) gone.insert(*m.id);
            QList<Draft> list;
            for (const Draft& d : drafts_)
                if (!d.id || !gone.contains(*d.id)) list.append(d);
            assign(drafts_, list);
            int count = 0;
            for (const Draft& m : moved)
                if (m.id) {
                    ++count;
                    if (gone.contains(*m.id) && deps_.drafts) deps_.drafts->markDeleted(*m.id);
                }
            if (deps_.drafts) deps_.drafts->save(drafts_);
            refreshVault();
            const QString name = vaultName_.isEmpty() ? QStringLiteral("the vault") : vaultName_;
            toast(count == tried ? QStringLiteral("Moved %1 to %2").arg(count).arg(name)
                                 : QStringLiteral("Moved %1 of %2 to %3").arg(count).arg(tried).arg(name));
        });
}

void NotesController::deleteDraft() {
    const auto draft = currentDraft();
    if (!draft || !open_) return;
    QList<Draft> list;
    for (const Draft& d : drafts_)
        if (d.id != draft->id) list.append(d);
    if (draft->id && deps_.drafts) deps_.drafts->markDeleted(*draft->id);
    assign(drafts_, list);
    QSet<QString> pins = pins_;
    pins.remove(open_->key);
    assign(pins_, pins);
    if (deps_.drafts) {
        deps_.drafts->save(drafts_);
        deps_.drafts->savePins(pins_);
    }
    if (editing_) stopEditing();
    closeNote();
}

void NotesController::chooseVault() {
    if (!deps_.pickFolder || !deps_.vault) return;
    const auto folder = deps_.pickFolder(QStringLiteral("Choose your Obsidian vault"), QStringLiteral("Use this vault"),
                                         deps_.vault->vaultPath());
    if (!folder || !deps_.saveVault) return;
    QPointer<NotesController> self(this);
    [](QPointer<NotesController> self, std::function<QCoro::Task<void>(QString)> save, QString folder) -> QCoro::Task<void> {
        co_await save(folder);
        if (!self) co_return;
        self->rewatch();
        self->refreshVault();
    }(self, deps_.saveVault, *folder);
}

} // namespace vetra
