#include "VetraCore/Notch/NotchLayout.h"

#include "VetraCore/Support/EnumQText.h"

#include <algorithm>
#include <cmath>

namespace vetra {

using Side = PillPlacement::Side;

NotchMetrics NotchMetrics::measure(double screenWidth, double safeTop, std::optional<double> leftAux,
                                   std::optional<double> rightAux, double menuBarHeight) {
    const NotchMetrics none{false, 0, menuBarHeight, screenWidth};
    if (!leftAux || !rightAux || !(safeTop > 0)) return none;
    const double gap = std::max(screenWidth - *leftAux - *rightAux, 0.0);
    if (!(gap > 40)) return none;
    return {true, gap, safeTop, screenWidth};
}

double NotchMetrics::reservedTop(double screenTop, double availableTop) {
    return std::max(availableTop - screenTop, 0.0);
}

namespace {
constexpr EnumRow<IslandMode> kIslandModes[] = {
    {IslandMode::collapsed, "collapsed"}, {IslandMode::peek, "peek"}, {IslandMode::expanded, "expanded"}};
} // namespace

QString rawValue(IslandMode mode) {
    const QString text = rawText(kIslandModes, mode);
    return text.isEmpty() ? QStringLiteral("collapsed") : text;
}

std::optional<IslandMode> parseIslandMode(const QString& raw) { return parseText(kIslandModes, raw); }

IslandGeometry IslandGeometry::make(double width, double height, Shape pill, Shape peek, Shape panel,
                                    std::optional<double> peekInk, std::optional<Shape> rest,
                                    std::optional<Shape> restHover) {
    const Shape r = rest.value_or(pill);
    return {width, height, pill, peek, panel, peekInk, r, restHover.value_or(r)};
}

Shape IslandGeometry::shape(IslandMode mode) const {
    switch (mode) {
    case IslandMode::collapsed:
        return rest;
    case IslandMode::peek:
        return peek;
    case IslandMode::expanded:
        return panel;
    }
    return rest;
}

Shape IslandGeometry::hoverShape(IslandMode mode) const {
    return mode == IslandMode::collapsed ? restHover : shape(mode);
}

double PillSlots::facesLeft(double width) const {
    const double pad = std::max((faces.upper - faces.lower - width) / 2, 6.0);
    return facesSide == Side::right ? faces.lower + pad : faces.upper - pad - width;
}

namespace NotchLayout {

namespace {
double gPillHeight = fallbackPillHeight;
} // namespace

double pillHeight() { return gPillHeight; }
void fit(const NotchMetrics& metrics) { gPillHeight = height(metrics); }

double height(const NotchMetrics& m) {
    if (m.menuBarHeight < minPillHeight) return 24;
    return std::min(m.menuBarHeight, fallbackPillHeight);
}

double shelfHoldHeight() { return pillHeight() + shelfRowTop + shelfThumb + shelfBottom; }

double pillWidth(const NotchMetrics& m, double w, bool capped) {
    if (m.hasNotch) return m.cutoutWidth + 2 * w;
    return capped ? 2 * w + 32 : std::max(2 * w, fallbackWidth);
}

double cappedWidth(const NotchMetrics& m, double w) { return (m.hasNotch ? m.cutoutWidth : 32) + 2 * w; }
double shapeCut(const NotchMetrics& m) { return m.hasNotch ? m.cutoutWidth : fallbackWidth; }
double cssCut(const NotchMetrics& m) { return m.hasNotch ? m.cutoutWidth : 0; }

double wingWidth(const NotchMetrics& m) {
    return m.hasNotch ? ((m.cutoutWidth + 120) - m.cutoutWidth) / 2 : 100;
}

double liveWing(double textWidth) { return std::max(60.0, std::ceil((textWidth + 60 + 10) / 4) * 4); }

std::pair<double, double> panelSize(const NotchMetrics& m) {
    const double least = m.hasNotch ? m.cutoutWidth + 120 + 184 : 384;
    const double share = std::min(std::floor(m.screenWidth * expandedMaxRatio), expandedWidth);
    return {std::max(least, share), expandedHeight};
}

std::pair<double, double> windowSize(const NotchMetrics& m) {
    const auto [w, h] = panelSize(m);
    return {w + 2 * springRoom, h + springRoomBelow};
}

int petSlots(const NotchMetrics& m) {
    const int n = m.hasNotch ? static_cast<int>(std::floor((wingWidth(m) - 12 + 4) / 24)) : 3;
    return std::max(n, 1);
}

double chipX(const NotchMetrics& m, double windowWidth) {
    return windowWidth / 2 + cssCut(m) / 2 + wingWidth(m);
}

double chipMax(const NotchMetrics&, double windowWidth) {
    if (windowWidth - 32 >= peekMaxWidth) return peekMaxWidth;
    return std::max(std::floor(windowWidth - 32), 0.0);
}

double chipWidth(double textWidth, double frame, double floor, double chipMax) {
    double w = std::ceil(textWidth) + frame + 1;
    w = std::max(w, std::min(chipMax, peekMinChip));
    w = std::ceil(w / peekStep) * peekStep;
    w = std::max(w, floor);
    return std::min(w, chipMax);
}

std::pair<Shape, Shape> bare(const NotchMetrics& m, double windowWidth) {
    const double c = windowWidth / 2;
    if (m.hasNotch) {
        const double h = m.cutoutWidth / 2;
        return {{c - h, c + h, m.menuBarHeight},
                {c - h - bareSlop, c + h + bareSlop, m.menuBarHeight + bareSlop}};
    }
    return {{c - 100, c + 100, 0}, {c - 100, c + 100, bareStrip}};
}

std::pair<Shape, Shape> tucked(const NotchMetrics& m, double windowWidth, const Shape& pill) {
    const double c = windowWidth / 2;
    const double half = m.hasNotch ? m.cutoutWidth / 2 : (pill.right - pill.left) / 2;
    const Shape hover{std::max(c - half - tuckSlop, 0.0), std::min(c + half + tuckSlop, windowWidth),
                      m.hasNotch ? m.menuBarHeight : tuckStrip};
    return {{pill.left, pill.right, 0}, hover};
}

IslandGeometry geometry(const NotchMetrics& m, double windowWidth, double windowHeight, double chipWidth,
                        double peekDepth, std::optional<double> peekInk, double w, NotchStyle style,
                        bool isTucked, bool capped) {
    const double c = windowWidth / 2;
    const double pw = pillWidth(m, w, capped);
    const double left = std::max((windowWidth - pw) / 2, 0.0);
    const Shape pill{left, std::min(left + pw, windowWidth), pillHeight()};
    const double p = std::min(std::max(pw / 2 + peekLean, chipWidth / 2), c - peekMargin);
    const Shape peek{c - p, c + p, peekDepth};
    const Shape panel{springRoom, windowWidth - springRoom, windowHeight - springRoomBelow};
    std::optional<Shape> rest, hover;
    if (isTucked) {
        std::tie(rest, hover) = tucked(m, windowWidth, pill);
    } else if (style == NotchStyle::minimal) {
        std::tie(rest, hover) = bare(m, windowWidth);
    }
    return IslandGeometry::make(windowWidth, windowHeight, pill, peek, panel, peekInk, rest, hover);
}

double wingNeed(const PillPlacement& placement, bool music, bool shelf, std::optional<double> live) {
    double base = live.value_or(wing);
    if (music && placement.bars == placement.vetra()) base += 28;
    const bool shared = music && placement.bars == placement.faces;
    const double need = shared ? (shelf ? 122 : 88) : (shelf ? 94 : 60);
    return std::max(base, need);
}

PillSlots wideSlots(const NotchMetrics& m, double windowWidth, double w, const PillPlacement& placement,
                    bool music, bool shelf, bool live, double liveWidth) {
    liveWidth = std::max(liveWidth, 0.0);
    const Side v = placement.vetra();
    double pw, W;
    if (m.hasNotch) {
        pw = m.cutoutWidth + 2 * w;
        W = (pw - m.cutoutWidth) / 2;
    } else {
        pw = std::max(2 * w, fallbackWidth);
        W = pw / 2;
    }
    const double L = std::max((windowWidth - pw) / 2, 0.0);
    const double R = L + pw;

    PillSlots s;
    double a, b;
    const bool left = placement.bars == Side::left;
    if (placement.barsOuter) {
        if (left) {
            a = L + 6, b = L + 34, s.musicZone = {L, L + 38};
        } else {
            a = R - 34, b = R - 6, s.musicZone = {R - 38, R};
        }
    } else if (left) {
        a = L + W - 34, b = L + W - 6, s.musicZone = {L + W - 38, L + W};
    } else {
        a = R - W + 6, b = R - W + 34, s.musicZone = {R - W, R - W + 38};
    }
    s.vizX = (a + b) / 2 - 12.5;

    const bool barsInV = music && placement.bars == v;
    const double G = barsInV && placement.barsOuter ? 28 : 0;
    const double H = barsInV && !placement.barsOuter ? 28 : 0;
    if (live) {
        s.vetraX = v == Side::left ? L + G + 2 : R - G - 36;
    } else {
        const double mid = (W + G - H) / 2;
        s.vetraX = v == Side::left ? L + mid - 17 : R - mid - 17;
    }
    s.liveX = v == Side::left ? L + G + liveLead : R - G - liveLead - liveWidth;
    s.liveMirrored = v == Side::right;

    const bool barsWithFaces = music && placement.bars == placement.faces;
    const double F = barsWithFaces && placement.barsOuter ? 28 : 0;
    const double K = barsWithFaces && !placement.barsOuter ? 34 : 0;
    const double E = F + 6;
    s.shelfZone = placement.faces == Side::right ? Span{R - E - 32, R - E} : Span{L + E, L + E + 32};
    const double M = shelf ? E + 34 : (F > 0 ? E : 0);
    // A wing narrower than its contents would reverse the span: keep the housing's end.
    if (placement.faces == Side::right) {
        const double lo = R - W + K;
        s.faces = {lo, std::max(R - M, lo)};
    } else {
        const double hi = L + W - K;
        s.faces = {std::min(L + M, hi), hi};
    }
    s.facesSide = placement.faces;
    return s;
}

double pillRadius(double height) { return std::min(std::round(height * 0.37), 14.0); }
double endInset(double height) { return std::max(std::round(height * 0.24), 7.0); }
double innerPad(const NotchMetrics& m) { return m.hasNotch ? 2 : 0; }
double fitEnds(const NotchMetrics& m, double height) { return innerPad(m) + endInset(height); }
double fitRoom(double w, double ends) { return w - ends; }

double facesWidth(int count, double more, double size) {
    if (count <= 0) return 0;
    double w = count * size + (count - 1) * fitPad;
    if (more > 0) w += more + fitPad;
    return w;
}

double glyph(double height) { return std::min(height - 8, 20.0); }
double vetraCell(double height) {
    return std::min(std::round(glyph(height) * 1.06 / vetraFigure), vetraSize);
}
double snap(double value, double scale) { return std::round(value * scale) / scale; }
double vetraTop(double height, double scale) {
    return snap(height / 2 - vetraCell(height) * vetraMiddle, scale);
}
double glyphTop(double height, double size, double scale) { return snap((height - size) / 2, scale); }

double anchored(Side side, double width, double left, double right, double height) {
    return side == Side::right ? right - endInset(height) - width : left + endInset(height);
}

Span shelfZone(double pillRight, bool music) {
    const double to = pillRight - 6 - (music ? 28 : 0);
    return {to - badgeWidth, to};
}

std::pair<int, int> shelfFit(int count, double room) {
    const int n = static_cast<int>(std::floor((room + shelfThumbGap) / (shelfThumb + shelfThumbGap)));
    if (n <= 0) return count > 1 ? std::pair{0, count} : std::pair{count, 0};
    if (n < count) return {n - 1, count - n + 1};
    return {count, 0};
}

int shelfWindow(int count, int shown, std::optional<int> selected) {
    if (!selected || shown < 1 || count - shown <= 0) return 0;
    return std::clamp(*selected - shown + 1, 0, count - shown);
}

} // namespace NotchLayout

} // namespace vetra
