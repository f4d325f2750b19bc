#include "VetraCore/Panel/TileGlyph.h"

#include <QHash>

namespace vetra {

QString rawValue(BrandMark::Kind kind) {
    using K = BrandMark::Kind;
    switch (kind) {
    case K::claude:
        return QStringLiteral("claude");
    case K::codex:
        return QStringLiteral("codex");
    case K::grok:
        return QStringLiteral("grok");
    case K::cursor:
        return QStringLiteral("cursor");
    case K::gemini:
        return QStringLiteral("gemini");
    case K::aider:
        return QStringLiteral("aider");
    case K::opencode:
        return QStringLiteral("opencode");
    case K::gmail:
        return QStringLiteral("gmail");
    case K::google:
        return QStringLiteral("google");
    case K::github:
        return QStringLiteral("github");
    case K::obsidian:
        return QStringLiteral("obsidian");
    case K::homeassistant:
        return QStringLiteral("homeassistant");
    case K::spotify:
        return QStringLiteral("spotify");
    case K::youtube:
        return QStringLiteral("youtube");
    }
    return {};
}

std::optional<BrandMark::Kind> parseBrandMarkKind(const QString& raw) {
    for (int i = 0; i <= static_cast<int>(BrandMark::Kind::youtube); ++i) {
        auto k = static_cast<BrandMark::Kind>(i);
        if (rawValue(k) == raw) return k;
    }
    return std::nullopt;
}

QString rawValue(AppRef app) {
    switch (app) {
    case AppRef::spotify:
        return QStringLiteral("spotify");
    case AppRef::music:
        return QStringLiteral("music");
    case AppRef::mail:
        return QStringLiteral("mail");
    case AppRef::calendar:
        return QStringLiteral("calendar");
    case AppRef::reminders:
        return QStringLiteral("reminders");
    case AppRef::safari:
        return QStringLiteral("safari");
    case AppRef::chrome:
        return QStringLiteral("chrome");
    case AppRef::finder:
        return QStringLiteral("finder");
    case AppRef::terminal:
        return QStringLiteral("terminal");
    case AppRef::home:
        return QStringLiteral("home");
    case AppRef::duzaZed:
        return QStringLiteral("duzaZed");
    }
    return {};
}

std::optional<AppRef> parseAppRef(const QString& raw) {
    for (int i = 0; i <= static_cast<int>(AppRef::duzaZed); ++i) {
        auto a = static_cast<AppRef>(i);
        if (rawValue(a) == raw) return a;
    }
    return std::nullopt;
}

TileGlyph TileGlyph::standard(const QString& tileId) {
    using B = BrandMark::Kind;
    static const QHash<QString, TileGlyph> table{
        {QStringLiteral("today"), ofApp(AppRef::calendar)},
        {QStringLiteral("reminders"), ofApp(AppRef::reminders)},
        {QStringLiteral("time"), ofSymbol(QStringLiteral("timer"))},
        {QStringLiteral("notes"), ofSymbol(QStringLiteral("note.text"))},
        {QStringLiteral("play"), ofSymbol(QStringLiteral("gamecontroller.fill"))},
        {QStringLiteral("music"), ofApp(AppRef::music)},
        {QStringLiteral("mail"), ofBrand(B::gmail)},
        {QStringLiteral("applemail"), ofApp(AppRef::mail)},
        {QStringLiteral("bots"), ofApp(AppRef::duzaZed)},
        {QStringLiteral("agents"), ofBrand(B::claude)},
        {QStringLiteral("home"), ofApp(AppRef::home)},
        {QStringLiteral("settings"), ofSymbol(QStringLiteral("gearshape.fill"))},
        {QStringLiteral("mac"), ofSymbol(QStringLiteral("laptopcomputer"))},
        {QStringLiteral("downloads"), ofSymbol(QStringLiteral("arrow.down.to.line"))},
        {QStringLiteral("weather"), ofSymbol(QStringLiteral("cloud.sun.fill"))},
        {QStringLiteral("shelf"), ofSymbol(QStringLiteral("tray.full.fill"))},
        {QStringLiteral("clipboard"), ofSymbol(QStringLiteral("doc.on.clipboard.fill"))},
        {QStringLiteral("sites"), ofApp(AppRef::safari)},
        {QStringLiteral("schedule"), ofSymbol(QStringLiteral("calendar.badge.clock"))},
    };
    auto it = table.constFind(tileId);
    if (it != table.constEnd()) return *it;
    return ofSymbol(QStringLiteral("square.grid.2x2.fill"));
}

} // namespace vetra
