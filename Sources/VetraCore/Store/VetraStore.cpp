#include "VetraCore/Store/VetraStore.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/SharedStoreFolder.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace vetra {

struct VetraStore::Impl {
    QString dir;
    QString file;
    NowFn now;

    std::mutex mutex;
    std::optional<JSONObject> cache;
    // Set when the file on disk exists but did not read as a JSON object: its bytes are
    // kept aside before the first save replaces it, so a damaged file never silently
    // takes every setting with it.
    bool keepDamagedFile = false;
    std::map<quint64, Listener> listeners;
    quint64 nextId = 0;
    // Erased for the rest of the process: every patch is refused.
    bool sealed = false;
    bool toldSealed = false;
    std::map<quint64, std::function<void()>> eraseListeners;
    // The error number of the last save, while it did not go in (0 once one does).
    int saveError = 0;
    // Where this run kept a damaged file aside.
    std::optional<QString> keptAside;
    std::map<quint64, std::function<void(int error)>> saveListeners;

    // The listeners to tell after the lock is released, when a save's outcome changed from
    // going in to failing or back.
    std::vector<std::function<void(int)>> saveOutcomeLocked(int error) {
        std::vector<std::function<void(int)>> told;
        if ((saveError != 0) != (error != 0))
            for (const auto& [id, listener] : saveListeners) told.push_back(listener);
        saveError = error;
        return told;
    }

    // True (and said once) when a patch must be refused.
    bool refusedLocked() {
        if (!sealed) return false;
        if (!toldSealed) VLOG(QStringLiteral("store: erased; nothing more is kept until Pindle starts again"));
        toldSealed = true;
        return true;
    }

    void loadLocked();
    // The error number of a save that failed, 0 when it went in (or there was nothing to save).
    int saveLocked();
    bool keepDamagedFileAsideLocked();
};

namespace {

QString expandHome(const QString& path) {
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

QString corruptSuffixTime(double ms) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

void VetraStore::Impl::loadLocked() {
    keepDamagedFile = false;
    QFile f(file);
    if (!f.exists()) {
        cache = JSONObject();
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        // There is something there that we cannot read; it is not ours to destroy.
        keepDamagedFile = true;
        cache = JSONObject();
        return;
    }
    const QByteArray bytes = f.readAll();
    auto parsed = JSONValue::parse(bytes);
    if (parsed && parsed->object()) {
        cache = *parsed->object();
        return;
    }
    // An empty file holds nothing worth keeping.
    keepDamagedFile = !bytes.trimmed().isEmpty();
    cache = JSONObject();
}

bool VetraStore::Impl::keepDamagedFileAsideLocked() {
    const QString base = file + QStringLiteral(".corrupt-") + corruptSuffixTime(now());
    QString target = base;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // Renaming keeps the bytes exactly, even those of a file we could not read.
    bool kept = QFile::rename(file, target);
    if (!kept && !QFileInfo::exists(file)) kept = true; // gone meanwhile: nothing to keep
    if (!kept) {
        QFile source(file);
        if (source.open(QIODevice::ReadOnly)) kept = writeFileAtomically(target, source.readAll());
    }
    if (kept && QFileInfo::exists(target)) keptAside = target;
    if (kept)
        vlog(QStringLiteral("store: %1 did not read as a JSON object; kept it as %2")
                 .arg(fileName(), QFileInfo(target).fileName()));
    else
        vlog(QStringLiteral("store: %1 did not read as a JSON object and could not be kept aside; "
                            "not saving over it")
                 .arg(fileName()));
    return kept;
}

int VetraStore::Impl::saveLocked() {
    auto bytes = JSONValue(*cache).write(JSONWriteOptions::store());
    if (!bytes) return 0;
    makePrivateFolder(dir);
    if (keepDamagedFile) {
        if (!keepDamagedFileAsideLocked()) return errno ? errno : EIO;
        keepDamagedFile = false;
    }
    int error = 0;
    if (!writeFileAtomically(file, *bytes, std::nullopt, &error)) {
        VLOG(QStringLiteral("store: could not save %1").arg(file));
        return error ? error : EIO;
    }
    return 0;
}

VetraStore::VetraStore(const QString& dir, NowFn now) : impl_(std::make_shared<Impl>()) {
    impl_->dir = dir;
    impl_->file = QDir(dir).filePath(fileName());
    impl_->now = now ? std::move(now) : NowFn([] { return Clock::now(); });
}

VetraStore::~VetraStore() = default;

namespace {
std::mutex chosenDirMutex;
QString& chosenDirValue() {
    static QString dir;
    return dir;
}
} // namespace

void VetraStore::useChosenDir(const QString& dir) {
    std::lock_guard lock(chosenDirMutex);
    chosenDirValue() = dir;
}

QString VetraStore::defaultDir() {
    const QString configured = Env::current(QStringLiteral("VETRA_DATA_DIR")).value_or(QString());
    if (!configured.isEmpty()) return QFileInfo(expandHome(configured)).absoluteFilePath();
    {
        std::lock_guard lock(chosenDirMutex);
        if (!chosenDirValue().isEmpty()) return chosenDirValue();
    }
    return standardDir();
}

QString VetraStore::standardDir() {
    QString base = Env::current(QStringLiteral("XDG_DATA_HOME")).value_or(QString());
    // Relative values are invalid by the base-directory rules and are ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Vetra Native");
}

namespace {
// The application store's state, kept aside so moveSharedStore can reach it.
std::shared_ptr<VetraStore::Impl>& sharedImpl() {
    static std::shared_ptr<VetraStore::Impl> impl;
    return impl;
}
} // namespace

VetraStore& VetraStore::shared() {
    static VetraStore* store = [] {
        auto* made = new VetraStore(defaultDir());
        sharedImpl() = made->impl_;
        return made;
    }();
    return *store;
}

void moveSharedStore(const QString& dir) {
    VetraStore::shared();
    VetraStore::Impl& impl = *sharedImpl();
    std::lock_guard lock(impl.mutex);
    impl.dir = dir;
    impl.file = QDir(dir).filePath(VetraStore::fileName());
    impl.cache.reset();
    impl.keepDamagedFile = false;
    impl.sealed = false;
    impl.toldSealed = false;
}

QString VetraStore::file() const { return impl_->file; }

JSONObject VetraStore::read() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->cache) impl_->loadLocked();
    return *impl_->cache;
}

std::optional<JSONValue> VetraStore::operator[](const QString& key) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->cache) impl_->loadLocked();
    return lookupMember(*impl_->cache, key);
}

JSONObject VetraStore::write(const JSONObject& patch) {
    JSONObject accepted;
    JSONObject merged;
    std::vector<Listener> snapshot;
    std::vector<std::function<void(int)>> saveTold;
    int saveError = 0;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->cache) impl_->loadLocked();
        if (impl_->refusedLocked()) return *impl_->cache;
        for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
            if (!it.value().isFinite()) {
                VLOG(QStringLiteral("store: refused %1: it holds a number JSON cannot represent")
                         .arg(it.key()));
                continue;
            }
            accepted.insert(it.key(), it.value());
        }
        if (accepted.isEmpty() && !patch.isEmpty()) return *impl_->cache;
        for (auto it = accepted.cbegin(); it != accepted.cend(); ++it)
            setMember(*impl_->cache, it.key(), it.value());
        merged = *impl_->cache;
        saveTold = impl_->saveOutcomeLocked(impl_->saveLocked());
        saveError = impl_->saveError;
        snapshot.reserve(impl_->listeners.size());
        for (const auto& [id, listener] : impl_->listeners)
            snapshot.push_back(listener);
    }
    for (const auto& listener : saveTold)
        listener(saveError);
    for (const auto& listener : snapshot)
        listener(accepted);
    return merged;
}

JSONObject VetraStore::update(const QString& key, const Change& change) {
    return update([&](const JSONObject& current) {
        auto next = change(lookupMember(current, key));
        return next ? JSONObject{{key, std::move(*next)}} : JSONObject();
    });
}

JSONObject VetraStore::update(const PatchChange& change) {
    JSONObject patch;
    JSONObject merged;
    std::vector<Listener> snapshot;
    std::vector<std::function<void(int)>> saveTold;
    int saveError = 0;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->cache) impl_->loadLocked();
        if (impl_->refusedLocked()) return *impl_->cache;
        const JSONObject proposed = change(*impl_->cache);
        for (auto it = proposed.cbegin(); it != proposed.cend(); ++it) {
            if (!it.value().isFinite()) {
                VLOG(QStringLiteral("store: refused %1: it holds a number JSON cannot represent").arg(it.key()));
                continue;
            }
            patch.insert(it.key(), it.value());
        }
        if (patch.isEmpty()) return *impl_->cache;
        for (auto it = patch.cbegin(); it != patch.cend(); ++it)
            setMember(*impl_->cache, it.key(), it.value());
        merged = *impl_->cache;
        saveTold = impl_->saveOutcomeLocked(impl_->saveLocked());
        saveError = impl_->saveError;
        snapshot.reserve(impl_->listeners.size());
        for (const auto& [id, listener] : impl_->listeners)
            snapshot.push_back(listener);
    }
    for (const auto& listener : saveTold)
        listener(saveError);
    for (const auto& listener : snapshot)
        listener(patch);
    return merged;
}

Subscription VetraStore::onWrite(Listener listener) {
    quint64 id;
    {
        std::lock_guard lock(impl_->mutex);
        id = ++impl_->nextId;
        impl_->listeners.emplace(id, std::move(listener));
    }
    std::weak_ptr<Impl> weak = impl_;
    return Subscription([weak, id] {
        auto impl = weak.lock();
        if (!impl) return;
        Listener removed;
        {
            std::lock_guard lock(impl->mutex);
            auto it = impl->listeners.find(id);
            if (it == impl->listeners.end()) return;
            removed = std::move(it->second);
            impl->listeners.erase(it);
        }
        // `removed` is released here, outside the lock, so whatever it captured may
        // safely use the store from its destructor.
    });
}

int VetraStore::saveProblem() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->saveError;
}

bool VetraStore::saveAgain() {
    std::vector<std::function<void(int)>> told;
    int error = 0;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->saveError == 0) return true;
        if (!impl_->cache || impl_->sealed) {
            told = impl_->saveOutcomeLocked(0);
        } else {
            told = impl_->saveOutcomeLocked(impl_->saveLocked());
            error = impl_->saveError;
        }
    }
    for (const auto& listener : told) listener(error);
    return error == 0;
}

std::optional<QString> VetraStore::keptAside() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->keptAside;
}

Subscription VetraStore::onSaveProblem(std::function<void(int error)> listener) {
    quint64 id;
    {
        std::lock_guard lock(impl_->mutex);
        id = ++impl_->nextId;
        impl_->saveListeners.emplace(id, std::move(listener));
    }
    std::weak_ptr<Impl> weak = impl_;
    return Subscription([weak, id] {
        auto impl = weak.lock();
        if (!impl) return;
        std::function<void(int)> removed;
        {
            std::lock_guard lock(impl->mutex);
            auto it = impl->saveListeners.find(id);
            if (it == impl->saveListeners.end()) return;
            removed = std::move(it->second);
            impl->saveListeners.erase(it);
        }
    });
}

int VetraStore::erase() {
    std::vector<std::function<void()>> told;
    {
        std::lock_guard lock(impl_->mutex);
        if (QFileInfo::exists(impl_->file)) {
            int error = 0;
            if (!writeFileAtomically(impl_->file, QByteArrayLiteral("{}\n"), std::nullopt, &error)) return error ? error : EIO;
        }
        impl_->cache = JSONObject();
        impl_->keepDamagedFile = false;
        impl_->sealed = true;
        for (const auto& [id, listener] : impl_->eraseListeners) told.push_back(listener);
    }
    for (const auto& listener : told) listener();
    return 0;
}

bool VetraStore::erased() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sealed;
}

Subscription VetraStore::onErase(std::function<void()> listener) {
    quint64 id;
    {
        std::lock_guard lock(impl_->mutex);
        id = ++impl_->nextId;
        impl_->eraseListeners.emplace(id, std::move(listener));
    }
    std::weak_ptr<Impl> weak = impl_;
    return Subscription([weak, id] {
        auto impl = weak.lock();
        if (!impl) return;
        std::function<void()> removed;
        {
            std::lock_guard lock(impl->mutex);
            auto it = impl->eraseListeners.find(id);
            if (it == impl->eraseListeners.end()) return;
            removed = std::move(it->second);
            impl->eraseListeners.erase(it);
        }
    });
}

void VetraStore::reload() {
    std::lock_guard lock(impl_->mutex);
    impl_->cache.reset();
    impl_->keepDamagedFile = false;
}

} // namespace vetra
