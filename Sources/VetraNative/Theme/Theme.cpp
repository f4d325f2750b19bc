#include "VetraNative/Theme/Theme.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Theme/LiquidGlass.h"
#include "VetraNative/Platform/FontConfigStart.h"
#include "VetraNative/Support/GiveBack.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QResource>
#include <QSet>
#include <cmath>

// The resource file lives in a static library; its registration must be pulled in by name.
static void initThemeResources() { Q_INIT_RESOURCE(resources); }

namespace vetra {

namespace {

// A font's cache key: its face, size and weight as they are, since views ask for fonts as they
// paint, and a key spelled out as text would cost more than the lookup it serves.
struct FontKey {
    SkinSpec::Face::Kind kind;
    QString family;
    double size;
    double weight;
    bool operator==(const FontKey&) const = default;
};

size_t qHash(const FontKey& key, size_t seed = 0) {
    return qHashMulti(seed, int(key.kind), key.family, key.size, key.weight);
}

struct State {
    ThemeStyle style = ThemeStyle::colourful;
    Skin skin = Skin::og;
    bool glassChosen = false;
    ThemeName appearance = ThemeName::light;
    std::optional<QColor> accent;
    QHash<QString, QColor> fixed;
    QHash<QString, QColor> framework;
    QHash<FontKey, QFont> fonts;
    // Families the font database was seen to hold. Each asking resolves the family's aliases
    // through fontconfig, a millisecond apiece; a family once there stays (no face is ever
    // taken out), so only the answers that it is there are kept.
    QSet<QString> present;
};

State& state() {
    static State s;
    return s;
}

const RGBA kAccentFallback{0.04, 0.52, 1.0, 1.0};

QColor fromRGBA(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

QFont::Weight platformWeight(double w) {
    if (w >= 750) return QFont::ExtraBold;
    if (w >= 650) return QFont::Bold;
    if (w >= 550) return QFont::DemiBold;
    if (w >= 450) return QFont::Medium;
    return QFont::Normal;
}

QFont sized(QFont f, double size, QFont::Weight weight) {
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(weight);
    return f;
}

QFont systemFont(double size, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, weight);
}

QFont systemMono(double size, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

bool familyAvailable(const QString& family) {
    if (state().present.contains(family)) return true;
    if (!QFontDatabase::hasFamily(family)) return false;
    state().present.insert(family);
    return true;
}

// A font and whether it is drawn in the face asked for, rather than the system's stand-in.
struct Made {
    QFont font;
    bool own = true;
};

Made makeFont(const SkinSpec::Face& face, double size, double w) {
    using K = SkinSpec::Face::Kind;
    const QFont::Weight W = platformWeight(w);
    switch (face.kind) {
    case K::system:
    // Qt has no rounded design of the system font: the plain one stands in.
    case K::rounded: return {systemFont(size, W)};
    case K::systemMono: return {systemMono(size, W)};
    case K::installed:
        if (!familyAvailable(face.family)) return {systemFont(size, W)};
        return {sized(QFont(face.family), size, w >= 600 ? QFont::Bold : QFont::Normal)};
    case K::bundled: {
        if (face.family == QStringLiteral("IBM Plex Mono")) {
            if (!familyAvailable(face.family)) return {systemMono(size, W), false};
            const QFont::Weight plex = w >= 550 ? QFont::DemiBold : w >= 450 ? QFont::Medium : QFont::Normal;
            return {sized(QFont(face.family), size, plex)};
        }
        // A family the database holds is the one its fonts match: the database is asked, not
        // the font, whose answer would load a face at every size before any text needs it.
        if (familyAvailable(face.family)) {
            // Static faces: Qt picks the registered weight nearest to w.
            QFont f = sized(QFont(face.family), size, QFont::Normal);
            f.setWeight(QFont::Weight(std::clamp(int(std::lround(w)), 1, 1000)));
            return {f};
        }
        const QFont::Weight fallback = w >= 650   ? QFont::Bold
                                       : w >= 550 ? QFont::DemiBold
                                       : w >= 450 ? QFont::Medium
                                                  : QFont::Normal;
        return {face.family.endsWith(QStringLiteral("Mono")) ? systemMono(size, fallback)
                                                             : systemFont(size, fallback),
                false};
    }
    }
    return {systemFont(size, W)};
}

FontKey fontKey(const SkinSpec::Face& face, double size, double weight) {
    // Only the faces that name a family are told apart by it.
    const bool named = face.kind == SkinSpec::Face::Kind::bundled || face.kind == SkinSpec::Face::Kind::installed;
    return {face.kind, named ? face.family : QString(), size, weight};
}

const SkinSpec::Face& faceOf(const SkinSpec::Fonts& fonts, Theme::Face role) {
    switch (role) {
    case Theme::Face::display: return fonts.display;
    case Theme::Face::text: return fonts.text;
    case Theme::Face::mono: return fonts.mono;
    case Theme::Face::figures: return fonts.figures;
    }
    return fonts.text;
}

} // namespace

namespace Theme {

ThemeStyle style() { return state().style; }
Skin skin() { return state().skin; }
bool glassChosen() { return state().glassChosen; }
ThemeName appearance() { return state().appearance; }
void setStyle(ThemeStyle s) { state().style = s; }
void setSkin(Skin s) { state().skin = s; }
void setGlassChosen(bool chosen) { state().glassChosen = chosen; }
void setAppearance(ThemeName name) { state().appearance = name; }
std::optional<QColor> accent() { return state().accent; }
bool reduceTransparency() { return false; }

void setAccent(std::optional<QColor> accent) {
    if (state().accent == accent) return;
    state().accent = accent;
    // Colours made from "@accent" are keyed without the accent: start those caches afresh.
    state().fixed.clear();
    state().framework.clear();
}

const TokenTable& tokens(ThemeName name) { return ThemeTokens::colors(name, style(), skin()); }

RGBA rgba(const QString& value, ThemeName) {
    if (value == ThemeTokens::accentToken) {
        const auto& a = state().accent;
        if (!a || !a->isValid()) return kAccentFallback;
        const QColor c = a->toRgb();
        return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
    }
    return ThemeTokens::rgba(value);
}

QString cacheKey(ThemeName name, const QString& token) {
    return rawValue(name) + QLatin1Char('.') + rawValue(style()) + QLatin1Char('.') + rawValue(skin()) +
           QLatin1Char('.') + token;
}

QColor ns(const QString& token, ThemeName name) {
    const QString key = cacheKey(name, token);
    auto& cache = state().fixed;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QString text = tokens(name).value(token);
    if (text.isEmpty()) text = ThemeTokens::light().value(token, QStringLiteral("#FF00FF"));
    const QColor c = fromRGBA(rgba(text, name));
    cache.insert(key, c);
    return c;
}

QColor ns(const QString& token) { return ns(token, appearance()); }

QColor vivid(const QColor& colour, double saturation, double brightness) {
    const QColor hsv = colour.toHsv();
    float h, s, v, a;
    hsv.getHsvF(&h, &s, &v, &a);
    const QColor out = QColor::fromHsvF(h, std::min(s * float(saturation), 1.0f),
                                        std::min(v * float(brightness), 1.0f), a);
    return out.toRgb();
}

QPalette palette(ThemeName name) {
    QPalette p;
    auto set = [&](QPalette::ColorRole role, const char* token) {
        p.setColor(role, ns(QString::fromLatin1(token), name));
    };
    set(QPalette::Window, "ground");
    set(QPalette::WindowText, "ink");
    set(QPalette::Base, "surface");
    set(QPalette::AlternateBase, "well");
    set(QPalette::Text, "ink");
    set(QPalette::Button, "raised");
    set(QPalette::ButtonText, "ink");
    set(QPalette::BrightText, "on-accent");
    set(QPalette::Highlight, "blue");
    set(QPalette::HighlightedText, "on-accent");
    set(QPalette::PlaceholderText, "muted");
    set(QPalette::ToolTipBase, "toast-bg");
    set(QPalette::ToolTipText, "toast-ink");
    set(QPalette::Mid, "hairline");
    set(QPalette::Link, "ink-blue");
    p.setColor(QPalette::Disabled, QPalette::Text, ns(QStringLiteral("muted"), name));
    p.setColor(QPalette::Disabled, QPalette::WindowText, ns(QStringLiteral("muted"), name));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, ns(QStringLiteral("muted"), name));
    return p;
}

QColor pillBlack() { return QColor(0, 0, 0); }
QColor pillMuted() { return ns(QStringLiteral("panel-muted")); }

Animation enter() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
    return {curve, 220};
}

bool glass() {
    // No Linux desktop offers a system glass material.
    return LiquidGlass::on(glassChosen(), false, reduceTransparency(), skin());
}

const SkinSpec& skinSpec() { return spec(skin()); }

SkinSpec::Material material() {
    const SkinSpec& s = spec(skin());
    if (glass() && s.glass.ground) return SkinSpec::Material::glass;
    if (s.material == SkinSpec::Material::vibrancy && reduceTransparency()) return SkinSpec::Material::solid;
    return s.material;
}

QColor panelGround() {
    switch (material()) {
    case SkinSpec::Material::vibrancy:
        return ns("panel-tint");
    case SkinSpec::Material::glass: {
        QColor c = ns(skin() == Skin::apple ? "panel-tint" : "ground");
        c.setAlphaF(skin() == Skin::apple ? 0.3f : 0.28f);
        return c;
    }
    default:
        return ns("ground");
    }
}

std::optional<QImage> greyImage(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QImage out = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull()) return std::nullopt;
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            uchar* px = row + 4 * x;
            const int A = px[3];
            if (A == 0) continue;
            const double a = A;
            double g = ((px[0] / a) * 0.1 + (px[1] / a) * 0.4 + (px[2] / a) * 0.5 - 0.5) * 1.2 + 0.5;
            g = std::clamp(g, 0.0, 1.0);
            const auto v = uchar(std::lround(g * a));
            px[0] = px[1] = px[2] = v;
        }
    }
    return out;
}

void ensureResources() {
    static const bool done = [] {
        initThemeResources();
        return true;
    }();
    (void)done;
}

namespace {

// A font the program carries uncompressed is registered where it lies: from a path, Qt would
// read the whole file into the heap, and FreeType would read each face it opens into it once
// more, about 3 MiB that stay for the run. In place, only the pages a drawn glyph reads come
// in, and they are the program file's, which the system can take back. Fontconfig reads each
// face through as it registers it; those pages go again at once, and the glyphs the app draws
// bring back only their own.
int addFont(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
        const int id = QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
        GiveBack::constPages(resource.data(), std::size_t(resource.size()));
        return id;
    }
    return QFontDatabase::addApplicationFont(path);
}

// A bundled family by the name its files start with: "IBM Plex Mono" is IBMPlexMono-*.ttf.
QString fileStem(const QString& family) {
    QString stem = family;
    stem.remove(QLatin1Char(' '));
    return stem;
}

// The bundled families the skins draw with, but the given one does not. Their files wait for
// the first font asked of them: a run draws one skin, and each face registered is read through
// by fontconfig, its pages coming into the program's memory.
QSet<QString> otherSkinsStems(Skin current) {
    const auto bundled = [](const SkinSpec::Fonts& f) {
        QSet<QString> out;
        for (const SkinSpec::Face* face : {&f.display, &f.text, &f.mono, &f.figures})
            if (face->kind == SkinSpec::Face::Kind::bundled) out.insert(fileStem(face->family));
        return out;
    };
    QSet<QString> out;
    for (const Skin s : allSkins) out.unite(bundled(spec(s).fonts));
    return out.subtract(bundled(spec(current).fonts));
}

struct FontFiles {
    QStringList now;
    // Stem -> paths, registered with the first font of that family.
    QHash<QString, QStringList> later;
};

FontFiles fontFiles(const QString& folder, Skin current) {
    FontFiles out;
    const QDir dir(folder);
    if (!dir.exists()) return out;
    const QSet<QString> waiting = otherSkinsStems(current);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const QString ext = name.section(QLatin1Char('.'), -1).toLower();
        if (ext != QStringLiteral("ttf") && ext != QStringLiteral("otf")) continue;
        const QString stem = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('.'), 0, 0);
        if (waiting.contains(stem))
            out.later[stem].append(dir.filePath(name));
        else
            out.now.append(dir.filePath(name));
    }
    return out;
}

int addFonts(const QStringList& paths) {
    int registered = 0;
    for (const QString& path : paths)
        if (addFont(path) >= 0) ++registered;
    return registered;
}

// Files of the other skins' families, waiting for their first font. Main thread.
QHash<QString, QStringList>& laterFonts() {
    static QHash<QString, QStringList> files;
    return files;
}

void registerFamily(const QString& family) {
    const auto it = laterFonts().find(fileStem(family));
    if (it == laterFonts().end()) return;
    const QStringList paths = std::move(*it);
    laterFonts().erase(it);
    FontConfigStart::await();
    const int registered = addFonts(paths);
    VLOG(QStringLiteral("theme: registered %1 fonts of %2 on first use").arg(registered).arg(family));
}

// The folder the font worker registers, and how many it did: written by the worker, read
// on the main thread only after waiting for it.
struct EarlyFonts {
    QString folder;
    int registered = 0;
};

EarlyFonts& earlyFonts() {
    static EarlyFonts value;
    return value;
}

} // namespace

void beginRegisteringFonts(const QString& folder) {
    ensureResources();
    if (FontConfigStart::pending() || !earlyFonts().folder.isEmpty()) return;
    FontFiles files = fontFiles(folder, skin());
    laterFonts().insert(files.later);
    earlyFonts() = EarlyFonts{folder, 0};
    FontConfigStart::beginThen([paths = files.now] {
        earlyFonts().registered = addFonts(paths);
        // Each font registered sends the database back to be read again, the system's fonts
        // and all: read here once the fonts are in, it is ready for the pill's first text
        // instead of read on the main thread before the first frame.
        (void)QFontDatabase::families();
    });
    // Fontconfig was loaded by an earlier start: the registration adds the fonts itself.
    if (!FontConfigStart::pending()) earlyFonts() = EarlyFonts{};
}

int registerFonts(const QString& folder) {
    ensureResources();
    FontConfigStart::await();
    int registered = 0;
    if (!earlyFonts().folder.isEmpty() && earlyFonts().folder == folder) {
        registered = earlyFonts().registered;
        earlyFonts() = EarlyFonts{};
    } else {
        FontFiles files = fontFiles(folder, skin());
        laterFonts().insert(files.later);
        registered = addFonts(files.now);
    }
    VLOG(QStringLiteral("theme: registered %1 fonts from %2").arg(registered).arg(folder));
    return registered;
}

QFont font(Face role, double size, double weight, std::optional<Skin> which) {
    const SkinSpec::Face& face = faceOf(spec(which.value_or(skin())).fonts, role);
    const FontKey key = fontKey(face, size, weight);
    auto& cache = state().fonts;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    if (face.kind == SkinSpec::Face::Kind::bundled) registerFamily(face.family);
    const Made made = makeFont(face, size, weight);
    // A bundled face drawn by a stand-in may register later: it is asked for again then.
    if (!made.own) return made.font;
    cache.insert(key, made.font);
    return made.font;
}

bool fontCached(Face role, double size, double weight, std::optional<Skin> which) {
    const SkinSpec::Face& face = faceOf(spec(which.value_or(skin())).fonts, role);
    return state().fonts.contains(fontKey(face, size, weight));
}

void resetForTesting() {
    state() = State{};
    earlyFonts() = EarlyFonts{};
    laterFonts().clear();
}

} // namespace Theme

QColor TokenStyle::resolved(const QString& token, ThemeName name) {
    const QString key = Theme::cacheKey(name, token);
    auto& cache = state().framework;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const TokenTable& table = Theme::tokens(name);
    const auto found = table.constFind(token);
    if (found == table.constEnd()) return QColor(0, 0, 0, 0);
    const QColor c = fromRGBA(Theme::rgba(*found, name));
    cache.insert(key, c);
    return c;
}

QColor PrimaryStyle::resolve(ThemeName scheme, const TokenStyle& tileInk) {
    const SkinSpec& s = spec(Theme::skin());
    if (s.controls == SkinSpec::Controls::native || s.controls == SkinSpec::Controls::gel)
        return TokenStyle::resolved(QStringLiteral("blue"), scheme);
    if (scheme == ThemeName::dark && Theme::style() == ThemeStyle::colourful && !s.monochrome) {
        const QString token = tileInk.token == QStringLiteral("ink") ? QStringLiteral("ink-blue") : tileInk.token;
        return Theme::vivid(TokenStyle::resolved(token, ThemeName::dark), 1.3, 0.94);
    }
    return TokenStyle::resolved(QStringLiteral("ink"), scheme);
}

bool monochromeLook() { return Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome; }

} // namespace vetra
