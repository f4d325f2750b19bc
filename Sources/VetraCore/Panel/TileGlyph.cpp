#include "VetraCore/Panel/TileGlyph.h"

#include "VetraCore/Support/EnumQText.h"

#include <QHash>

namespace vetra {

namespace {
constexpr EnumRow<BrandMark::Kind> kBrandMarks[] = {
    {BrandMark::Kind::claude, "claude"},     {BrandMark::Kind::codex, "codex"},
    {BrandMark::Kind::grok, "grok"},         {BrandMark::Kind::cursor, "cursor"},
    {BrandMark::Kind::gemini, "gemini"},     {BrandMark::Kind::aider, "aider"},
    {BrandMark::Kind::opencode, "opencode"}, {BrandMark::Kind::gmail, "gmail"},
    {BrandMark::Kind::google, "google"},     {BrandMark::Kind::github, "github"},
    {BrandMark::Kind::obsidian, "obsidian"}, {BrandMark::Kind::homeassistant, "homeassistant"},
    {BrandMark::Kind::spotify, "spotify"},   {BrandMark::Kind::youtube, "youtube"}};
constexpr EnumRow<AppRef> kApps[] = {
    {AppRef::spotify, "spotify"},   {AppRef::music, "music"},         {AppRef::mail, "mail"},
    {AppRef::calendar, "calendar"}, {AppRef::reminders, "reminders"}, {AppRef::safari, "safari"},
    {AppRef::chrome, "chrome"},     {AppRef::finder, "finder"},       {AppRef::terminal, "terminal"},
    {AppRef::home, "home"},         {AppRef::duzaZed, "duzaZed"}};
} // namespace

QString rawValue(BrandMark::Kind kind) { return rawText(kBrandMarks, kind); }
std::optional<BrandMark::Kind> parseBrandMarkKind(const QString& raw) { return parseText(kBrandMarks, raw); }

QString rawValue(AppRef app) { return rawText(kApps, app); }
std::optional<AppRef> parseAppRef(const QString& raw) { return parseText(kApps, raw); }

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
