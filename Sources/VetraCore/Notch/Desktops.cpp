#include "VetraCore/Notch/Desktops.h"

#include <algorithm>

namespace vetra {

namespace Desktops {

namespace {

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

std::optional<QString> text(const QVariantMap& m, const QString& key) {
    const auto it = m.constFind(key);
    if (it == m.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
    return it->toString();
}

QList<QVariantMap> maps(const QVariant& v) {
    QList<QVariantMap> out;
    if (v.typeId() != QMetaType::QVariantList) return out;
    for (const QVariant& item : v.toList())
        if (item.typeId() == QMetaType::QVariantMap) out << item.toMap();
    return out;
}

std::optional<Space> space(const QVariantMap& raw) {
    Space s;
    s.uuid = text(raw, QStringLiteral("uuid")).value_or(QString());
    const QVariant type = raw.value(QStringLiteral("type"));
    if (!isInteger(type)) return std::nullopt;
    const qlonglong kind = type.toLongLong();
    if (kind == 0) return s;
    if (kind != 4) return std::nullopt;
    const QVariant manager = raw.value(QStringLiteral("TileLayoutManager"));
    QStringList names;
    if (manager.typeId() == QMetaType::QVariantMap) {
        for (const QVariantMap& tile : maps(manager.toMap().value(QStringLiteral("TileSpaces"))))
            if (auto name = text(tile, QStringLiteral("appName")); name && !name->isEmpty()) names << *name;
    }
    s.fullscreenApp = names.isEmpty() ? QStringLiteral("Full-screen app") : names.join(QStringLiteral(" and "));
    return s;
}

} // namespace

QList<Space> Display::desktops() const {
    QList<Space> out;
    for (const Space& s : spaces)
        if (s.isDesktop()) out << s;
    return out;
}

std::optional<Space> Display::currentSpace() const {
    if (!current) return std::nullopt;
    for (const Space& s : spaces)
        if (s.uuid == *current) return s;
    return std::nullopt;
}

QString Display::label(const Space& space) const {
    if (space.fullscreenApp) return *space.fullscreenApp;
    const QList<Space> list = desktops();
    const qsizetype at = list.indexOf(space);
    return QStringLiteral("Desktop %1").arg(at < 0 ? 1 : at + 1);
}

QList<Display> parse(const QVariantList& raw) {
    QList<Display> out;
    for (const QVariant& item : raw) {
        if (item.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap m = item.toMap();
        const auto id = text(m, QStringLiteral("Display Identifier"));
        if (!id) continue;
        Display d;
        d.display = *id;
        for (const QVariantMap& s : maps(m.value(QStringLiteral("Spaces"))))
            if (auto parsed = space(s)) d.spaces << *parsed;
        const QVariant current = m.value(QStringLiteral("Current Space"));
        if (current.typeId() == QMetaType::QVariantMap) d.current = text(current.toMap(), QStringLiteral("uuid"));
        out << d;
    }
    return out;
}

std::optional<Display> display(const std::optional<QString>& key, const QList<Display>& displays) {
    if (displays.isEmpty()) return std::nullopt;
    if (displays.size() == 1) return displays.first();
    if (!key) return std::nullopt;
    for (const Display& d : displays)
        if (d.display == *key) return d;
    return std::nullopt;
}

} // namespace Desktops

QSet<int> DesktopChoice::chosen(const Desktops::Display& display) const {
    const QList<Desktops::Space> desks = display.desktops();
    QSet<int> all;
    for (int i = 0; i < desks.size(); ++i) all.insert(i);
    QList<Pick> mine;
    for (const Pick& p : picks)
        if (p.display == display.display) mine << p;
    if (mine.isEmpty()) return all;
    QSet<int> byUuid;
    for (int i = 0; i < desks.size(); ++i)
        for (const Pick& p : mine)
            if (p.uuid == desks[i].uuid) byUuid.insert(i);
    if (!byUuid.isEmpty()) return byUuid;
    QSet<int> byIndex;
    for (const Pick& p : mine)
        if (all.contains(p.index)) byIndex.insert(p.index);
    return byIndex.isEmpty() ? all : byIndex;
}

bool DesktopChoice::shows(const std::optional<Desktops::Display>& display) const {
    if (mode == Mode::all) return true;
    if (!display || !display->current) return true;
    const auto space = display->currentSpace();
    if (!space || !space->isDesktop()) return true;
    const int at = int(display->desktops().indexOf(*space));
    if (at < 0) return true;
    return chosen(*display).contains(at);
}

DesktopChoice DesktopChoice::setting(int index, bool on, const Desktops::Display& display) const {
    const QList<Desktops::Space> desks = display.desktops();
    if (index < 0 || index >= desks.size()) return *this;
    QSet<int> set = chosen(display);
    if (on) set.insert(index);
    else set.remove(index);
    if (set.isEmpty()) return *this;
    DesktopChoice out;
    out.mode = mode;
    for (const Pick& p : picks)
        if (p.display != display.display) out.picks << p;
    QList<int> places(set.begin(), set.end());
    std::sort(places.begin(), places.end());
    for (int i : places) out.picks << Pick{display.display, desks[i].uuid, i};
    return out;
}

QString rawValue(DesktopChoice::Mode mode) {
    return mode == DesktopChoice::Mode::only ? QStringLiteral("only") : QStringLiteral("all");
}

std::optional<DesktopChoice::Mode> parseDesktopMode(const QString& raw) {
    if (raw == QLatin1String("all")) return DesktopChoice::Mode::all;
    if (raw == QLatin1String("only")) return DesktopChoice::Mode::only;
    return std::nullopt;
}

JSONValue JSONCodec<DesktopChoice::Pick>::encode(const DesktopChoice::Pick& p) {
    return JSONObjectBuilder().set("display", p.display).set("uuid", p.uuid).set("index", p.index).build();
}

std::optional<DesktopChoice::Pick> JSONCodec<DesktopChoice::Pick>::decode(const JSONValue& v) {
    JSONFields in(v);
    DesktopChoice::Pick p;
    in.required("display", p.display);
    in.required("uuid", p.uuid);
    in.required("index", p.index);
    return in.finish(p);
}

JSONValue JSONCodec<DesktopChoice>::encode(const DesktopChoice& c) {
    return JSONObjectBuilder().set("mode", rawValue(c.mode)).set("picks", c.picks).build();
}

std::optional<DesktopChoice> JSONCodec<DesktopChoice>::decode(const JSONValue& v) {
    JSONFields in(v);
    QString mode;
    DesktopChoice c;
    in.required("mode", mode);
    in.required("picks", c.picks);
    auto done = in.finish(c);
    const auto parsed = parseDesktopMode(mode);
    if (!done || !parsed) return std::nullopt;
    done->mode = *parsed;
    return done;
}

} // namespace vetra
