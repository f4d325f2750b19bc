#include "VetraCore/Shelf/ShelfModel.h"

#include <algorithm>

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Store/VetraStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>

namespace vetra {

namespace {

JSONValue shelfItemJSON(const ShelfItem& item) {
    return JSONValue(JSONObject{{QStringLiteral("id"), item.id},
                                {QStringLiteral("name"), item.name},
                                {QStringLiteral("path"), item.path},
                                {QStringLiteral("inode"), QString::number(item.inode)},
                                {QStringLiteral("mtime"), item.mtime},
                                {QStringLiteral("born"), item.born},
                                {QStringLiteral("added"), item.added}});
}

std::optional<QList<ShelfItem>> shelfItemsFromJSON(const JSONValue& value) {
    auto array = value.array();
    if (!array) return std::nullopt;
    QList<ShelfItem> items;
    for (const JSONValue& v : *array) {
        ShelfItem item;
        auto id = v[QStringLiteral("id")];
        auto name = v[QStringLiteral("name")];
        auto path = v[QStringLiteral("path")];
        auto inode = v[QStringLiteral("inode")];
        auto mtime = v[QStringLiteral("mtime")];
        auto added = v[QStringLiteral("added")];
        if (!id || !name || !path || !inode || !mtime || !added) return std::nullopt;
        if (!id->string() || !name->string() || !path->string() || !inode->string() || !mtime->number() ||
            !added->number())
            return std::nullopt;
        bool ok = false;
        item.inode = inode->string()->toULongLong(&ok);
        if (!ok) return std::nullopt;
        item.id = *id->string();
        item.name = *name->string();
        item.path = *path->string();
        item.mtime = *mtime->number();
        item.added = *added->number();
        if (auto born = v[QStringLiteral("born")]; born && born->number()) item.born = *born->number();
        items << item;
    }
    return items;
}

bool shelfInTrash(const QString& path) {
    // The freedesktop trash: ~/.local/share/Trash and .Trash-<uid> (or .Trash) on other volumes.
    return path.contains(QStringLiteral("/Trash/")) || path.contains(QStringLiteral("/.Trash"));
}

} // namespace

std::optional<QString> LocalShelfFiles::canonical(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) return std::nullopt;
    return real;
}

std::optional<ShelfFiles::Fact> LocalShelfFiles::fact(const QString& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MTIME | STATX_BTIME,
                &st) != 0)
        return std::nullopt;
    auto ms = [](const struct statx_timestamp& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_nsec / 1000000); };
    return Fact{quint64(st.stx_ino), ms(st.stx_mtime), (st.stx_mask & STATX_BTIME) ? ms(st.stx_btime) : 0};
}

QStringList LocalShelfFiles::names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

ShelfModel::ShelfModel(VetraStore& store, ShelfFiles& files, std::function<double()> now)
    : store_(store), files_(files), now_(std::move(now)) {
    if (auto stored = store_.value(key()))
        if (auto items = shelfItemsFromJSON(*stored)) items_ = *items;
}

std::optional<ShelfModel::Resolved> ShelfModel::resolve(const ShelfItem& item) {
    auto found = [&](const QString& path) -> std::optional<QString> {
        auto real = files_.canonical(path);
        if (!real || shelfInTrash(*real)) return std::nullopt;
        return real;
    };
    if (auto fact = files_.fact(item.path); fact && fact->same(item.inode, item.born)) {
        if (auto real = found(item.path)) return Resolved{*real, false};
        return std::nullopt;
    }
    // Gone from its place: a rename within its folder keeps the inode.
    const QString folder = QFileInfo(item.path).path();
    for (const QString& name : files_.names(folder)) {
        const QString candidate = folder + u'/' + name;
        auto fact = files_.fact(candidate);
        if (!fact || !fact->same(item.inode, item.born)) continue;
        if (auto real = found(candidate)) return Resolved{*real, true};
    }
    return std::nullopt;
}

ShelfModel::Added ShelfModel::keep(const QList<QUrl>& urls) {
    QList<ShelfItem> copy = items_;
    int count = 0;
    for (auto it = urls.crbegin(); it != urls.crend(); ++it) {
        if (!it->isLocalFile()) continue;
        auto path = files_.canonical(it->toLocalFile());
        if (!path) continue;
        auto fact = files_.fact(*path);
        if (!fact) continue;
        QList<ShelfItem> kept;
        for (const ShelfItem& old : copy) {
            auto r = resolve(old);
            if (r && r->path == *path) continue;
            kept << old;
        }
        copy = kept;
        ShelfItem item;
        item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        item.name = QFileInfo(it->toLocalFile()).fileName();
        item.path = *path;
        item.inode = fact->inode;
        item.mtime = fact->mtime;
        item.born = fact->born;
        item.added = now_ ? now_() : 0;
        copy.prepend(item);
        ++count;
    }
    if (count == 0) return {};
    // The drop's files stand first, so what the cut takes is older items, then the drop's last.
    const int leftOut = std::max(0, count - max);
    while (copy.size() > max) copy.removeLast();
    setItems(std::move(copy), true);
    return {count - leftOut, leftOut};
}

std::optional<QUrl> ShelfModel::url(const ShelfItem& item) {
    auto r = resolve(item);
    if (!r) return std::nullopt;
    if (r->stale) {
        QList<ShelfItem> copy = items_;
        for (ShelfItem& i : copy) {
            if (i.id != item.id) continue;
            i.path = r->path;
            i.name = QFileInfo(r->path).fileName();
            if (auto fact = files_.fact(r->path)) i.mtime = fact->mtime;
            setItems(std::move(copy), true);
            break;
        }
    }
    return QUrl::fromLocalFile(r->path);
}

void ShelfModel::remove(const QString& id) {
    QList<ShelfItem> copy;
    for (const ShelfItem& i : items_)
        if (i.id != id) copy << i;
    setItems(std::move(copy), true);
}

void ShelfModel::clear() {
    if (items_.isEmpty()) return;
    setItems({}, true);
}

void ShelfModel::prune() {
    QList<ShelfItem> kept;
    for (const ShelfItem& i : items_)
        if (resolve(i)) kept << i;
    if (kept.size() < items_.size()) setItems(std::move(kept), true);
}

void ShelfModel::setItems(QList<ShelfItem> items, bool persist) {
    const bool changed = items != items_;
    items_ = std::move(items);
    if (persist) save();
    if (changed) listeners_.call();
}

void ShelfModel::save() {
    JSONArray array;
    for (const ShelfItem& i : items_) array << shelfItemJSON(i);
    store_.write(JSONObject{{key(), JSONValue(std::move(array))}});
}

} // namespace vetra
