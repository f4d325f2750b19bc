#include "VetraNative/Panel/Kit/IconViews.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/BrandPictures.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace vetra {

bool BrandMarks::isTemplate(BrandMark::Kind k) {
    using K = BrandMark::Kind;
    return k == K::grok || k == K::github || k == K::cursor || k == K::aider || k == K::opencode;
}

bool BrandMarks::isMonoTemplate(BrandMark::Kind k) {
    using K = BrandMark::Kind;
    return k == K::claude || k == K::codex || k == K::gemini || k == K::obsidian || k == K::homeassistant;
}

void BrandMarks::paint(QPainter& painter, const QRectF& rect, BrandMark::Kind kind, const TokenStyle& tileInk,
                       ThemeName scheme) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QImage picture = BrandPictures::image(kind, int(std::ceil(std::min(rect.width(), rect.height()) * dpr)));
    if (picture.isNull()) {
        paintSymbolBadge(painter, rect, QStringLiteral("sparkles"), tileInk, scheme);
        return;
    }
    const bool mono = monochromeLook();
    if (isTemplate(kind) || (mono && isMonoTemplate(kind))) {
        QPainter tint(&picture);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(picture.rect(), TokenStyle::resolved(QStringLiteral("ink"), scheme));
    } else if (mono) {
        if (auto grey = Theme::greyImage(picture)) picture = *grey;
    }
    const double side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), picture);
    painter.restore();
}

namespace {

int& lookupCount() {
    static int n = 0;
    return n;
}

// Icon-theme names that stand for each app on a Linux desktop, best first.
QStringList themeNames(AppRef app) {
    switch (app) {
    case AppRef::spotify:
        return {QStringLiteral("spotify-client"), QStringLiteral("spotify"), QStringLiteral("com.spotify.Client")};
    case AppRef::music:
        return {QStringLiteral("org.gnome.Music"), QStringLiteral("rhythmbox"), QStringLiteral("elisa")};
    case AppRef::mail:
        return {QStringLiteral("thunderbird"), QStringLiteral("org.gnome.Evolution"), QStringLiteral("evolution")};
    case AppRef::calendar:
        return {QStringLiteral("org.gnome.Calendar"), QStringLiteral("evolution-calendar")};
    case AppRef::reminders:
        return {QStringLiteral("org.gnome.Todo"), QStringLiteral("errands")};
    case AppRef::safari:
        return {QStringLiteral("org.gnome.Epiphany"), QStringLiteral("firefox"), QStringLiteral("firefox-esr")};
    case AppRef::chrome:
        return {QStringLiteral("google-chrome"), QStringLiteral("chromium")};
    case AppRef::finder:
        return {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("system-file-manager")};
    case AppRef::terminal:
        return {QStringLiteral("org.gnome.Terminal"), QStringLiteral("utilities-terminal")};
    case AppRef::home:
    case AppRef::duzaZed:
        return {};
    }
    return {};
}

std::optional<QImage> themeIcon(const QStringList& names, int pixels) {
    ++lookupCount();
    for (const auto& name : names) {
        if (!QIcon::hasThemeIcon(name)) continue;
        const QImage image = QIcon::fromTheme(name).pixmap(pixels, pixels).toImage();
        if (!image.isNull()) return image;
    }
    return std::nullopt;
}

} // namespace

std::optional<QImage> AppIcons::icon(AppRef app, int pixels) {
    static QHash<QString, std::optional<QImage>> cache;
    const QString key = rawValue(app) + u'@' + QString::number(pixels);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    auto found = themeIcon(themeNames(app), pixels);
    cache.insert(key, found);
    return found;
}

std::optional<QImage> AppIcons::icon(const std::optional<QString>& desktopId, int pixels) {
    if (!desktopId || desktopId->isEmpty()) return std::nullopt;
    static QHash<QString, std::optional<QImage>> cache;
    const QString key = *desktopId + u'@' + QString::number(pixels);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    auto found = themeIcon({*desktopId}, pixels);
    cache.insert(key, found);
    return found;
}

int AppIcons::lookups() { return lookupCount(); }

namespace {
constexpr EnumRow<AppRef> kFallbackSymbols[] = {{AppRef::spotify, "music.note"},
                                                {AppRef::music, "music.note"},
                                                {AppRef::mail, "envelope.fill"},
                                                {AppRef::calendar, "calendar"},
                                                {AppRef::reminders, "checklist"},
                                                {AppRef::safari, "globe"},
                                                {AppRef::chrome, "globe"},
                                                {AppRef::finder, "folder.fill"},
                                                {AppRef::terminal, "terminal.fill"},
                                                {AppRef::home, "house.fill"},
                                                {AppRef::duzaZed, "bubble.left.and.bubble.right.fill"}};
} // namespace

QString AppIcons::fallbackSymbol(AppRef app) { return rawText(kFallbackSymbols, app); }

namespace {

void drawSymbolBadge(QPainter& p, const QRectF& square, const QString& symbol, const QColor& ink,
                     ThemeName scheme) {
    const SkinSpec& skin = spec(Theme::skin());
    const double s = square.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (skin.glyphs == SkinSpec::Glyphs::line) {
        const double side = s * 0.48;
        SymbolIcons::paint(p, QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side), symbol,
                           TokenStyle::resolved(QStringLiteral("ink"), scheme));
        QPainterPath ring;
        ring.addEllipse(square);
        SkinLooks::strokeInside(p, ring, TokenStyle::resolved(QStringLiteral("ink"), scheme), skin.outline);
    } else {
        const double radius = s * (skin.glyphs == SkinSpec::Glyphs::drawn ? 0.32 : 0.24);
        QPainterPath badge;
        badge.addRoundedRect(square, radius, radius);
        paintThemeShadow(p, badge, QStringLiteral("sh-near"), scheme);
        p.fillPath(badge, ink);
        const double side = s * 0.52;
        SymbolIcons::paint(p, QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side), symbol,
                           TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    }
    p.restore();
}

} // namespace

void paintSymbolBadge(QPainter& p, const QRectF& r, const QString& symbol, const TokenStyle& tileInk, ThemeName scheme) {
    const double s = std::min(r.width(), r.height());
    const QRectF square(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    const QColor ink = tileInk.resolve(scheme);
    // Badges repeat on every card at every frame; their shadow rings are costly to stroke.
    const QString key = QStringLiteral("badge|") + symbol + u'|' + QString::number(s) + u'|' +
                        rawValue(Theme::skin()) + u'|' + rawValue(Theme::style()) + u'|' + rawValue(scheme) + u'|' +
                        ink.name(QColor::HexArgb) + u'|' +
                        TokenStyle::resolved(QStringLiteral("ink"), scheme).name(QColor::HexArgb) + u'|' +
                        TokenStyle::resolved(QStringLiteral("on-accent"), scheme).name(QColor::HexArgb) + u'|' +
                        themeShadowText(QStringLiteral("sh-near"), scheme);
    const double reach = themeShadowReach(QStringLiteral("sh-near"), scheme) + 2;
    PaintCache::paint(p, square.adjusted(-reach, -reach, reach, reach), key,
                      [&](QPainter& q) { drawSymbolBadge(q, square, symbol, ink, scheme); });
}

void paintGlyph(QPainter& p, const QRectF& r, const TileGlyph& glyph, const TokenStyle& tileInk, ThemeName scheme) {
    const SkinSpec& skin = spec(Theme::skin());
    const bool line = skin.glyphs == SkinSpec::Glyphs::line;
    const double s = std::min(r.width(), r.height());
    const QRectF square(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    const auto centred = [&](double f) {
        return QRectF(square.center().x() - s * f / 2, square.center().y() - s * f / 2, s * f, s * f);
    };
    switch (glyph.kind) {
    case TileGlyph::Kind::none:
        return;
    case TileGlyph::Kind::symbol:
        paintSymbolBadge(p, square, glyph.symbol, tileInk, scheme);
        return;
    case TileGlyph::Kind::app: {
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
        if (auto icon = AppIcons::icon(glyph.app, int(std::ceil(s * 1.18 * dpr)))) {
            QImage picture = monochromeLook() ? Theme::greyImage(*icon).value_or(*icon) : *icon;
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(centred(1.18), picture);
            p.restore();
        } else if (glyph.app == AppRef::spotify && !BrandPictures::image(BrandMark::Kind::spotify, 8).isNull()) {
            BrandMarks::paint(p, centred(0.8), BrandMark::Kind::spotify, tileInk, scheme);
        } else {
            paintSymbolBadge(p, square, AppIcons::fallbackSymbol(glyph.app), tileInk, scheme);
        }
        return;
    }
    case TileGlyph::Kind::brand:
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (line) {
            BrandMarks::paint(p, centred(0.56), glyph.brand, tileInk, scheme);
            QPainterPath ring;
            ring.addEllipse(square);
            SkinLooks::strokeInside(p, ring, TokenStyle::resolved(QStringLiteral("ink"), scheme), skin.outline);
        } else {
            QPainterPath plate;
            plate.addRoundedRect(square, s * 0.32, s * 0.32);
            p.fillPath(plate, TokenStyle::resolved(QStringLiteral("veil-strong"), scheme));
            BrandMarks::paint(p, centred(0.62), glyph.brand, tileInk, scheme);
        }
        p.restore();
        return;
    }
}

GlyphView::GlyphView(const TileGlyph& glyph, double size, QWidget* parent) : QWidget(parent), glyph_(glyph), size_(size) {
    setFixedSize(sizeHint());
    if (glyph_.kind == TileGlyph::Kind::none) hide();
}

QSize GlyphView::sizeHint() const {
    if (glyph_.kind == TileGlyph::Kind::none) return {0, 0};
    return QSize(int(std::ceil(size_)), int(std::ceil(size_)));
}

void GlyphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGlyph(p, QRectF(0, 0, size_, size_), glyph_, TileEnvironment::ink(this), TileEnvironment::scheme(this));
}

} // namespace vetra
