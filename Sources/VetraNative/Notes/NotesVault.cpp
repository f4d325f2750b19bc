#include "VetraNative/Notes/NotesVault.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Notes/NotesFolder.h"
#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notes/VaultAccess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra {

namespace notesVaultDetail {

double msOf(const struct stat& st) { return double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1e6; }

QString errorText(int err) { return qt_error_string(err); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool lstatPath(const QString& path, struct stat& st) { return ::lstat(native(path).constData(), &st) == 0; }

bool isRealFolder(const QString& path) {
    struct stat st {};
    return lstatPath(path, st) && S_ISDIR(st.st_mode);
}

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A whole file read without following a link at its name and without waiting on a pipe:
// only a regular file gives bytes.
struct FileBytes {
    bool ok = false;
    int error = 0;       // errno of the failed step
    bool regular = true; // false when the name is not a regular file
    QByteArray bytes;
    struct stat st {};
};

FileBytes readNoFollow(const QString& path) {
    FileBytes out;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        out.regular = errno != ELOOP;
        return out;
    }
    if (::fstat(fd, &out.st) != 0) {
        out.error = errno;
        ::close(fd);
        return out;
    }
    if (!S_ISREG(out.st.st_mode)) {
        out.regular = false;
        out.error = EINVAL;
        ::close(fd);
        return out;
    }
    out.bytes.reserve(qsizetype(out.st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = errno;
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.bytes.append(buffer, n);
    }
    ::close(fd);
    out.ok = true;
    return out;
}

// The bytes as UTF-8 text; nothing when they are not valid UTF-8. A byte-order mark stays a
// character, so a save writes the file back as it was.
std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Saves and new notes of the whole process go one at a time, so two saves of one note never
// interleave their check and their rename.
std::mutex& writeMutex() {
    static std::mutex m;
    return m;
}

// What a save checks again right before its rename.
struct Snapshot {
    qint64 size = -1;
    qint64 sec = 0;
    qint64 nsec = 0;
    ino_t inode = 0;
    QByteArray digest;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const QString& path) {
    Snapshot s;
    struct stat st {};
    if (!lstatPath(path, st)) return s;
    s.size = qint64(st.st_size);
    s.sec = qint64(st.st_mtim.tv_sec);
    s.nsec = qint64(st.st_mtim.tv_nsec);
    s.inode = st.st_ino;
    const FileBytes read = readNoFollow(path);
    if (read.ok) s.digest = QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256);
    return s;
}

NoteSave::Conflict currentConflict(const QString& path) {
    const FileBytes read = readNoFollow(path);
    NoteSave::Conflict c;
    if (read.ok) {
        c.text = utf8Text(read.bytes).value_or(QString());
        c.mtime = msOf(read.st);
        c.base = NoteBase::of(read.bytes);
    } else {
        struct stat st {};
        if (lstatPath(path, st)) c.mtime = msOf(st);
    }
    return c;
}

} // namespace notesVaultDetail

using namespace notesVaultDetail;

NotesVault::NotesVault(DirFn dir, FlagFn inAppOnly, CanReadFn canRead)
    : dir_(std::move(dir)), inAppOnly_(std::move(inAppOnly)), canRead_(std::move(canRead)),
      cache_(std::make_shared<VaultSearchCache>()) {}

std::shared_ptr<NotesVault> NotesVault::app(Connections& hub, VaultAccess& access) {
    Connections* h = &hub;
    VaultAccess* a = &access;
    return std::make_shared<NotesVault>(
        [h] { return vaultDir(*h); },
        [h] {
            const auto value = h->store()[QStringLiteral("notesInAppOnly")];
            return value && *value == JSONValue(true);
        },
        [a](const QString& path) { return a->canRead(path); });
}

QString NotesVault::vaultDir(Connections& hub) { return hub.notesVaultDir(); }

QString NotesVault::vaultPath() const { return VaultRules::resolve(dir_()); }

bool NotesVault::needsAccess() const { return !canRead_(vaultPath()); }

bool NotesVault::vaultExists() const {
    const QString vault = vaultPath();
    return canRead_(vault) && isFolder(vault);
}

QList<NotesVault::FileStat> NotesVault::statDir(const QString& folder) {
    QList<FileStat> out;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir) return out;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(QByteArray(entry->d_name));
        if (!VaultRules::isNoteName(name)) continue;
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_REG) continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        out.append({folder + u'/' + name, msOf(st), qint64(st.st_size)});
    }
    ::closedir(dir);
    return out;
}

QStringList NotesVault::noteFolders(const QString& vault) const {
    const QString notes = VaultRules::notesFolder(vault);
    if (isRealFolder(VaultRules::parentOf(notes)) && isRealFolder(notes)) return {notes, vault};
    return {vault};
}

std::optional<QString> NotesVault::gate(const QString& vault, const QString& path) const {
    const auto p = VaultRules::notePath(vault, path);
    if (!p) return std::nullopt;
    if (!noteFolders(vault).contains(VaultRules::parentOf(*p))) return std::nullopt;
    return p;
}

VaultNotesResult NotesVault::list(int limit) const {
    const QString vault = vaultPath();
    const bool readable = canRead_(vault);
    if (!readable || !isFolder(vault)) return {false, {}, std::nullopt, !readable};
    QList<FileStat> files;
    for (const QString& folder : noteFolders(vault))
        files += statDir(folder);
    std::stable_sort(files.begin(), files.end(), [](const FileStat& a, const FileStat& b) { return a.mtime > b.mtime; });
    VaultNotesResult result{true, {}, VaultRules::lastComponent(vault), false};
    for (const FileStat& f : files) {
        if (limit < 0 || result.notes.size() >= limit) break;
        QString text;
        if (f.size <= VaultRules::maxRead) {
            const FileBytes read = readNoFollow(f.path);
            if (!read.ok) continue;
            const auto decoded = utf8Text(read.bytes);
            if (!decoded) continue;
            text = *decoded;
        }
        result.notes.append(VaultRules::describe(vault, f.path, f.mtime, text));
    }
    return result;
}

VaultNotesResult NotesVault::search(const QString& query, int limit) const {
    const QString vault = vaultPath();
    if (!canRead_(vault)) return {false, {}, std::nullopt, true};
    if (!isFolder(vault)) return {false, {}, std::nullopt, false};
    const QStringList words = VaultRules::searchWords(query);
    if (words.isEmpty()) return list(limit);

    struct Found {
        VaultSearchCache::Entry entry;
        int score;
    };
    QList<Found> found;
    for (const QString& folder : noteFolders(vault)) {
        for (const FileStat& f : statDir(folder)) {
            if (f.size > VaultRules::maxRead) continue;
            auto entry = cache_->find(f.path);
            if (!entry || entry->mtime != f.mtime) {
                const FileBytes read = readNoFollow(f.path);
                if (!read.ok) continue;
                const auto text = utf8Text(read.bytes);
                if (!text) continue;
                entry = VaultSearchCache::Entry{f.mtime, VaultRules::describe(vault, f.path, f.mtime, *text), text->toLower()};
                cache_->store(f.path, *entry);
            }
            if (const auto score = VaultRules::searchScore(entry->note, entry->hay, words))
                found.append({std::move(*entry), *score});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.entry.note.mtime > b.entry.note.mtime;
    });
    VaultNotesResult result{true, {}, VaultRules::lastComponent(vault), false};
    for (const Found& f : found) {
        if (result.notes.size() >= limit) break;
        VaultNote note = f.entry.note;
        // A note found through its text shows where the first word stands in it.
        if (f.score < words.size())
            if (const auto snippet = VaultRules::searchSnippet(f.entry.hay, words.front())) note.snippet = *snippet;
        result.notes.append(note);
    }
    return result;
}

NoteRead NotesVault::read(const QString& path) const {
    namespace Say = VaultRules::Say;
    const QString vault = vaultPath();
    if (!canRead_(vault)) return NoteRead::failed(Say::noGrant);
    const auto p = gate(vault, path);
    if (!p) return NoteRead::failed(Say::notReadable);
    const FileBytes read = readNoFollow(*p);
    if (!read.regular) return NoteRead::failed(Say::notReadable);
    if (!read.ok) return NoteRead::failed(Say::couldNotRead + errorText(read.error));
    if (read.st.st_size > VaultRules::maxWrite || read.bytes.size() > VaultRules::maxWrite)
        return NoteRead::failed(Say::tooBig);
    const auto text = utf8Text(read.bytes);
    if (!text) return NoteRead::failed(Say::couldNotRead + QStringLiteral("it is not UTF-8 text."));
    return NoteRead::success(*text, msOf(read.st), NoteBase::of(read.bytes));
}

NoteSave NotesVault::save(const QString& path, const QString& text, const NoteBase& base) const {
    namespace Say = VaultRules::Say;
    if (inAppOnly_()) return NoteSave::failed(Say::inAppOnly);
    const QString vault = vaultPath();
    if (!canRead_(vault)) return NoteSave::failed(Say::noGrant);
    const auto p = gate(vault, path);
    if (!p) return NoteSave::failed(Say::notWritable);
    if (text.size() > VaultRules::maxWrite) return NoteSave::failed(Say::tooMuchText);

    std::lock_guard lock(writeMutex());
    struct stat st {};
    if (!lstatPath(*p, st)) return NoteSave::failed(Say::gone);
    if (!S_ISREG(st.st_mode)) return NoteSave::failed(Say::notWritable);
    // What the note is now: it must hold exactly the bytes the editor started from, and
    // still be exactly this when the new text goes in.
    const Snapshot before = snapshotOf(*p);
    if (before.size != base.size || before.digest != base.digest) return NoteSave::failed(Say::changed, currentConflict(*p));
    bool changedMeanwhile = false;
    AtomicWrite how;
    how.mode = st.st_mode & 07777;
    how.hidden = true;
    how.beforeRename = [&] {
        if (beforeReplace) beforeReplace(*p);
        changedMeanwhile = !(snapshotOf(*p) == before);
        return !changedMeanwhile;
    };
    int error = 0;
    const QByteArray bytes = text.toUtf8();
    if (!writeFileAtomically(*p, bytes, how, &error)) {
        if (changedMeanwhile) return NoteSave::failed(Say::changed, currentConflict(*p));
        return NoteSave::failed(Say::couldNotWrite + errorText(error));
    }
    struct stat after {};
    if (!lstatPath(*p, after)) return NoteSave::failed(Say::couldNotWrite + errorText(errno));
    return NoteSave::success(msOf(after), NoteBase::of(bytes));
}

std::optional<QString> NotesVault::capturedNote(const QString& title, const QString& body) const {
    if (inAppOnly_()) return std::nullopt;
    const QString vault = vaultPath();
    if (!canRead_(vault) || !QFile::exists(vault)) return std::nullopt;
    const QString notes = VaultRules::notesFolder(vault);
    const QByteArray content = VaultRules::newNoteContent(title, body, false).toUtf8();
    const QString base = VaultRules::slug(title);
    // The names writeNote tries, in its order, as far as they are taken.
    for (int n = 1; n <= 999; ++n) {
        const QString path = notes + u'/' + VaultRules::candidateName(base, n);
        struct stat st {};
        if (!lstatPath(path, st)) break;
        if (!S_ISREG(st.st_mode) || st.st_size != content.size()) continue;
        if (readNoFollow(path).bytes == content) return path;
    }
    return std::nullopt;
}

NoteWrite NotesVault::writeNote(const QString& title, const QString& body, bool viaVoice) const {
    namespace Say = VaultRules::Say;
    if (inAppOnly_()) return NoteWrite::kept(Say::inAppOnly);
    const QString vault = vaultPath();
    if (!canRead_(vault)) return NoteWrite::kept(Say::noGrant);
    if (!QFile::exists(vault)) return NoteWrite::kept(Say::noVault);

    std::lock_guard lock(writeMutex());
    const QString notes = VaultRules::notesFolder(vault);
    // A link planted as "Vetra" or "Vetra/Notes" never takes a note out of the vault.
    if (const int refused = NotesFolder::make(vault))
        return NoteWrite::kept(Say::couldNotWrite + errorText(refused), refused);
    const QString base = VaultRules::slug(title);
    QString name;
    for (int n = 1; n <= 999; ++n) {
        name = VaultRules::candidateName(base, n);
        struct stat st {};
        if (!lstatPath(notes + u'/' + name, st)) break;
    }
    const QString path = notes + u'/' + name;
    AtomicWrite how;
    how.mode = 0600;
    how.hidden = true;
    how.exclusive = true;
    int error = 0;
    if (!writeFileAtomically(path, VaultRules::newNoteContent(title, body, viaVoice).toUtf8(), how, &error))
        return NoteWrite::kept(Say::couldNotWrite + errorText(error ? error : EEXIST), error ? error : EEXIST);
    return NoteWrite::written(path);
}

} // namespace vetra
