#include "VetraCore/Bots/GrokScanner.h"

#include "VetraCore/Bots/GrokTranscripts.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace vetra {

namespace {

// The folder's entry names, or nothing when it cannot be listed.
std::optional<QStringList> listFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        names.append(QFile::decodeName(n));
    }
    ::closedir(dir);
    return names;
}

} // namespace

GrokScanner::GrokScanner(QString folder) : folder_(std::move(folder)) {}

QString GrokScanner::storeFolder(const QString& appFolder) {
    if (appFolder.isEmpty()) return {};
    return appFolder + QStringLiteral("/sand-client-persistence");
}

bool GrokScanner::matters(const QString& name) const { return GrokTranscripts::matters(name); }

GrokScanner::Read GrokScanner::readAll(const QStringList& ids, double now) { return read(ids, now, true); }

QHash<QString, GrokHit> GrokScanner::scan(const QStringList& ids, double now) {
    return read(ids, now, false).heard;
}

std::optional<QString> GrokScanner::key(const QString& name) {
    if (const auto it = keys_.constFind(name); it != keys_.cend()) return *it;
    const auto k = GrokTranscripts::keyOf(name);
    keys_.insert(name, k);
    return k;
}

GrokScanner::Read GrokScanner::read(const QStringList& ids, double now, bool withRoster) {
    lastReads_ = 0;
    Read out;
    const auto listed = listFolder(folder_);
    if (!listed) return out;
    QStringList names;
    for (const QString& n : *listed)
        if (n.toLower().endsWith(QStringLiteral(".blob"))) names.append(n);
    std::sort(names.begin(), names.end());
    const QSet<QString> present(names.cbegin(), names.cend());
    for (auto it = cache_.begin(); it != cache_.end();)
        it = present.contains(it.key()) ? std::next(it) : cache_.erase(it);
    for (auto it = keys_.begin(); it != keys_.end();)
        it = present.contains(it.key()) ? std::next(it) : keys_.erase(it);

    if (withRoster)
        for (const QString& n : names)
            if (const auto k = key(n); k && k->endsWith(GrokTranscripts::rosterMark)) {
                out.roster = readRoster(n);
                break;
            }

    QStringList wanted;
    QSet<QString> seen;
    const auto want = [&](const QString& id) {
        if (id.isEmpty() || seen.contains(id)) return;
        seen.insert(id);
        wanted.append(id);
    };
    for (const QString& id : ids)
        want(id);
    if (out.roster)
        for (const GrokRosterRow& r : *out.roster)
            want(r.agentId);
    if (wanted.isEmpty()) return out;

    for (const QString& n : names) {
        const auto k = key(n);
        if (!k) continue;
        const qsizetype mark = k->indexOf(GrokTranscripts::transcriptMark);
        if (mark < 0) continue;
        const QString tail = k->mid(mark + GrokTranscripts::transcriptMark.size());
        const auto bot = std::find_if(wanted.cbegin(), wanted.cend(), [&](const QString& id) {
            return tail == id ||
                   (tail.startsWith(id) && tail.size() > id.size() && tail.at(id.size()) == u'.');
        });
        if (bot == wanted.cend()) continue;
        const auto file = readTranscriptFile(n);
        if (!file) continue;
        const auto hit = GrokTranscripts::readTranscript(file->first, file->second, now);
        if (!hit) continue;
        const auto kept = out.heard.constFind(*bot);
        if (kept == out.heard.cend() || kept->at < hit->at) out.heard.insert(*bot, *hit);
    }
    return out;
}

std::optional<GrokScanner::FileFacts> GrokScanner::stat(const QString& name) const {
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder_ + u'/' + name);
    if (::stat(path.constData(), &st) != 0) return std::nullopt;
    // Only regular files of a sane size: a pipe or a device in the store would block or
    // never end the read.
    if (!S_ISREG(st.st_mode) || st.st_size > maxFileBytes) return std::nullopt;
    return FileFacts{double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1e6, qint64(st.st_size)};
}

std::optional<JSONValue> GrokScanner::parse(const QString& name) {
    QFile file(folder_ + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes) return std::nullopt;
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    ++lastReads_;
    return JSONValue::parse(bytes);
}

std::optional<std::pair<std::optional<JSONValue>, double>>
GrokScanner::readTranscriptFile(const QString& name) {
    const auto facts = stat(name);
    if (!facts) {
        cache_.remove(name);
        return std::nullopt;
    }
    if (const auto it = cache_.constFind(name);
        it != cache_.cend() && it->facts.mtimeMs == facts->mtimeMs && it->facts.size == facts->size)
        return std::make_pair(it->entries, it->facts.mtimeMs);
    const auto doc = parse(name);
    if (!doc) {
        cache_.remove(name);
        return std::nullopt;
    }
    std::optional<JSONValue> entries;
    if (doc->kind() == JSONValue::Kind::Object) {
        const auto value = doc->members().value(QStringLiteral("value"));
        if (value.kind() == JSONValue::Kind::Object && value.members().contains(QStringLiteral("entries"))) {
            entries = value.members().value(QStringLiteral("entries"));
            // Only the newest entries can decide a state or fill the short history.
            if (entries->kind() == JSONValue::Kind::Array && entries->items().size() > 80)
                entries = JSONValue(entries->items().mid(entries->items().size() - 80));
        }
    }
    cache_.insert(name, CachedEntries{*facts, entries});
    return std::make_pair(entries, facts->mtimeMs);
}

std::optional<QList<GrokRosterRow>> GrokScanner::readRoster(const QString& name) {
    const auto facts = stat(name);
    if (facts && rosterCache_ && rosterCache_->facts.mtimeMs == facts->mtimeMs &&
        rosterCache_->facts.size == facts->size)
        return rosterCache_->rows;
    if (facts)
        if (const auto doc = parse(name)) {
            auto rows = GrokTranscripts::parseRoster(doc);
            rosterCache_ = CachedRoster{*facts, rows};
            return rows;
        }
    // A roster that cannot be read keeps its last good value.
    return rosterCache_ ? rosterCache_->rows : std::nullopt;
}

} // namespace vetra
