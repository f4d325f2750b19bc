#pragma once

#include <optional>
#include <QString>

namespace vetra {

namespace BrandMark {
// The shipped brand marks; the raw value is also the picture's file name under "Brand/".
enum class Kind {
    claude,
    codex,
    grok,
    cursor,
    gemini,
    aider,
    opencode,
    gmail,
    google,
    github,
    obsidian,
    homeassistant,
    spotify,
    youtube
};
} // namespace BrandMark

QString rawValue(BrandMark::Kind kind);
std::optional<BrandMark::Kind> parseBrandMarkKind(const QString& raw);

// The outside apps the panel knows by name (icons, ask cards).
enum class AppRef {
    spotify,
    music,
    mail,
    calendar,
    reminders,
    safari,
    chrome,
    finder,
    terminal,
    home,
    duzaZed
};

QString rawValue(AppRef app);
std::optional<AppRef> parseAppRef(const QString& raw);

// The small picture that stands for a tile: a named symbol, an app's icon, a brand mark
// or nothing.
struct TileGlyph {
    enum class Kind { symbol, app, brand, none };

    Kind kind = Kind::none;
    QString symbol;
    AppRef app = AppRef::spotify;
    BrandMark::Kind brand = BrandMark::Kind::claude;

    static TileGlyph ofSymbol(const QString& name) { return {Kind::symbol, name, {}, {}}; }
    static TileGlyph ofApp(AppRef a) { return {Kind::app, {}, a, {}}; }
    static TileGlyph ofBrand(BrandMark::Kind b) { return {Kind::brand, {}, {}, b}; }
    static TileGlyph noGlyph() { return {}; }

    // The glyph a tile gets when it does not choose its own.
    static TileGlyph standard(const QString& tileId);
};

} // namespace vetra
