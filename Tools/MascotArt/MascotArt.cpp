#include "MascotArt.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace MascotArt {

namespace {

// Every sheet is drawn on an art grid of cell / 2 pixels and doubled without smoothing.
constexpr int artScale = 2;

struct Palette {
    QRgb rim;    // the light edge that lets a dark body read on the black pill
    QRgb fill;   // the body
    QRgb shade;  // lower right of the head, under the body
    QRgb light;  // mitts, belly, the head's highlight
    QRgb eye;    // clearly blue: the moments player finds the eyes by this colour
    QRgb glint;  // the spark in each eye
    QRgb blush;  // cheeks and mouths
    QRgb line;   // lids, brows and mouths drawn dark
};

QRgb rgb(int r, int g, int b) { return qRgba(r, g, b, 255); }

// Dark bodies with little blue (the eye finder's body test), light rims that are not blue.
Palette palette(const QString& colour) {
    const QRgb eye = rgb(92, 178, 255);
    const QRgb glint = rgb(240, 248, 255);
    const QRgb blush = rgb(238, 118, 156);
    if (colour == QLatin1String("blue"))
        return {rgb(176, 198, 236), rgb(46, 62, 94), rgb(32, 44, 70), rgb(74, 96, 130), eye, glint, blush, rgb(20, 26, 42)};
    if (colour == QLatin1String("pink"))
        return {rgb(242, 160, 196), rgb(112, 46, 84), rgb(82, 30, 60), rgb(150, 74, 114), eye, glint, rgb(255, 150, 180), rgb(48, 16, 34)};
    if (colour == QLatin1String("lilac"))
        return {rgb(196, 184, 240), rgb(74, 60, 108), rgb(54, 42, 82), rgb(106, 90, 142), eye, glint, blush, rgb(32, 24, 50)};
    if (colour == QLatin1String("mint"))
        return {rgb(150, 222, 186), rgb(30, 88, 76), rgb(20, 64, 56), rgb(52, 120, 104), eye, glint, blush, rgb(12, 40, 34)};
    if (colour == QLatin1String("amber"))
        return {rgb(236, 196, 120), rgb(110, 72, 30), rgb(80, 50, 20), rgb(150, 104, 50), eye, glint, blush, rgb(52, 32, 10)};
    // The main mascot: charcoal plum.
    return {rgb(156, 144, 192), rgb(62, 55, 80), rgb(44, 38, 58), rgb(94, 84, 118), eye, glint, blush, rgb(26, 22, 36)};
}

// Props.
const QRgb laptopShell = rgb(198, 202, 214);
const QRgb laptopEdge = rgb(150, 156, 172);
const QRgb screen = rgb(40, 130, 110);
const QRgb bubble = rgb(236, 236, 246);
const QRgb bubbleEdge = rgb(150, 142, 192);
const QRgb zInk = rgb(176, 166, 224);
const QRgb checkInk = rgb(104, 214, 128);
const QRgb checkEdge = rgb(40, 120, 64);
const QRgb sparkGold = rgb(255, 212, 92);
const QRgb sparkWhite = rgb(250, 250, 250);
const QRgb dropRed = rgb(232, 70, 70);
const QRgb wrenchInk = rgb(184, 190, 204);
const QRgb wrenchEdge = rgb(120, 126, 142);

// A pixel canvas with hard edges.
class Canvas {
public:
    explicit Canvas(int size) : size_(size), px_(std::size_t(size) * std::size_t(size), 0) {}
    int size() const { return size_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }
    QRgb at(int x, int y) const { return inside(x, y) ? px_[std::size_t(y * size_ + x)] : 0; }
    void set(int x, int y, QRgb c) {
        if (inside(x, y)) px_[std::size_t(y * size_ + x)] = c;
    }
    void rect(int x, int y, int w, int h, QRgb c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) set(i, j, c);
    }
    // Pixels whose centres lie in the ellipse.
    template <typename F> void ellipse(double cx, double cy, double rx, double ry, F&& colour) {
        for (int y = int(std::floor(cy - ry)) - 1; y <= int(std::ceil(cy + ry)) + 1; ++y) {
            for (int x = int(std::floor(cx - rx)) - 1; x <= int(std::ceil(cx + rx)) + 1; ++x) {
                const double u = (x + 0.5 - cx) / rx;
                const double v = (y + 0.5 - cy) / ry;
                if (u * u + v * v <= 1.0) {
                    const QRgb c = colour(u, v);
                    if (c) set(x, y, c);
                }
            }
        }
    }
    void ellipse(double cx, double cy, double rx, double ry, QRgb c) {
        ellipse(cx, cy, rx, ry, [c](double, double) { return c; });
    }
    void line(int x0, int y0, int x1, int y1, QRgb c) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            set(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    }
    // Transparent pixels next to the shape (4-neighbours) become `c`.
    void rim(QRgb c) {
        std::vector<QRgb> out = px_;
        for (int y = 0; y < size_; ++y) {
            for (int x = 0; x < size_; ++x) {
                if (at(x, y)) continue;
                if (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1)) out[std::size_t(y * size_ + x)] = c;
            }
        }
        px_ = std::move(out);
    }
    QImage image(int scale) const {
        QImage img(size_ * scale, size_ * scale, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) line[x] = at(x / scale, y / scale);
        }
        return img;
    }

private:
    int size_;
    std::vector<QRgb> px_;
};

enum class Eye { open, wide, arc, narrow, half, cross, up, down };
enum class Arm { down, up, raised, chin, typing, wrench, cheer };

struct Pose {
    double dx = 0;    // body offset in art pixels of a 40-pixel grid
    double dy = 0;
    double squash = 0; // > 0 wider and lower
    Eye eyes = Eye::open;
    int look = 0;      // eye shift in art pixels (sideways)
    Arm left = Arm::down;
    Arm right = Arm::down;
    int mouth = 0;     // 0 none, 1 smile, 2 open, 3 wavy
    bool cheeks = false;
    bool brow = false;
    // Props: how many of each show in this frame.
    int bubbles = 0;
    int zs = 0;
    bool laptop = false;
    double wrench = 0; // swing angle of the wrench, degrees
    bool check = false;
    int sparks = 0;
    bool drop = false;
};

Pose pose(const QString& state, int f) {
    Pose p;
    static const std::array<double, 6> hop{0, -2, -4, -4, -2, 0};
    static const std::array<double, 6> bob{0, 0, 0.5, 1, 0.5, 0};
    const std::size_t i = std::size_t(f) % 6;
    if (state == QLatin1String("idle")) {
        p.dy = bob[i];
        p.squash = bob[i] * 0.5;
        if (f == 4) p.eyes = Eye::narrow; // the occasional blink
    } else if (state == QLatin1String("happy")) {
        p.dy = hop[i];
        p.squash = f == 0 || f == 5 ? 0.6 : 0;
        p.eyes = Eye::arc;
        p.cheeks = true;
        p.mouth = 1;
        p.left = p.right = f >= 2 && f <= 3 ? Arm::raised : Arm::down;
    } else if (state == QLatin1String("thinking")) {
        p.eyes = Eye::up;
        p.look = 1;
        p.right = Arm::chin;
        static const std::array<int, 6> shown{3, 1, 2, 3, 3, 3};
        p.bubbles = shown[i];
        p.dx = f == 3 || f == 4 ? 0.5 : 0;
    } else if (state == QLatin1String("focused")) {
        p.eyes = Eye::narrow;
        p.brow = true;
        p.dy = 1 + bob[i] * 0.5;
        p.squash = 0.4;
    } else if (state == QLatin1String("sleepy")) {
        p.eyes = Eye::half;
        static const std::array<double, 6> nod{0, 0.5, 1.5, 2, 1, 0};
        p.dy = nod[i];
        p.squash = nod[i] * 0.3;
        static const std::array<int, 6> zs{2, 0, 1, 1, 2, 2};
        p.zs = zs[i];
    } else if (state == QLatin1String("waiting")) {
        p.eyes = Eye::wide;
        p.right = Arm::raised;
        p.dy = f == 2 || f == 3 ? -0.5 : 0;
        p.look = 0;
    } else if (state == QLatin1String("done")) {
        p.eyes = Eye::arc;
        p.mouth = 1;
        p.right = Arm::up;
        p.check = f != 1;
        p.dy = f == 2 ? -1.5 : (f == 3 ? -1 : 0);
    } else if (state == QLatin1String("celebrate")) {
        p.eyes = Eye::arc;
        p.mouth = 2;
        p.left = p.right = Arm::cheer;
        p.dy = hop[i] * 0.75;
        static const std::array<int, 6> sparks{4, 2, 3, 4, 4, 3};
        p.sparks = sparks[i];
        p.cheeks = true;
    } else if (state == QLatin1String("working")) {
        p.eyes = Eye::down;
        p.look = -1;
        p.laptop = true;
        p.left = Arm::typing;
        p.right = f % 2 ? Arm::typing : Arm::down;
        p.dx = 2;
        p.dy = f % 2 ? 0.5 : 0;
    } else if (state == QLatin1String("tool")) {
        p.eyes = Eye::down;
        p.look = -1;
        p.laptop = true;
        p.left = Arm::typing;
        p.right = Arm::wrench;
        static const std::array<double, 6> swing{0, -20, -35, -20, 0, 10};
        p.wrench = swing[i];
        p.dx = 2;
    } else if (state == QLatin1String("error")) {
        p.eyes = Eye::cross;
        p.mouth = 3;
        p.drop = true;
        static const std::array<double, 6> shake{0, -1, 1, -1, 1, 0};
        p.dx = shake[i];
    }
    return p;
}

// Grid coordinates: designed on a 40-pixel grid, scaled to the sheet's grid.
struct Frame {
    Canvas art;
    double s; // grid pixels per design pixel
    explicit Frame(int grid) : art(grid), s(grid / 40.0) {}
};

void drawEyes(Canvas& c, const Palette& pal, const Pose& p, double hx, double hy, double s) {
    const int grid = c.size();
    // Eye size in grid pixels: never below 2 × 2, so the eye finder always sees them.
    const int w = std::max(2, int(std::lround(3 * s)));
    const int h = std::max(2, int(std::lround(4 * s)));
    const int gap = std::max(2, int(std::lround(5.5 * s)));
    const int cx = int(std::lround(hx)) + int(std::lround(p.look * std::max(1.0, s)));
    const int cy = int(std::lround(hy + 1 * s));
    for (int side : {-1, 1}) {
        const int x = side < 0 ? cx - gap - w / 2 - (grid >= 40 ? 0 : 0) : cx + gap - (w + 1) / 2 + (w % 2 ? 0 : 0);
        const int ex = side < 0 ? cx - gap - w + w / 2 : cx + gap - w / 2;
        (void)x;
        int y = cy - h / 2;
        switch (p.eyes) {
        case Eye::open:
            c.rect(ex, y, w, h, pal.eye);
            if (s >= 0.9) c.set(ex + w - 1, y, pal.glint);
            break;
        case Eye::wide:
            c.rect(ex, y - 1, w, h + 1, pal.eye);
            if (s >= 0.9) c.set(ex + w - 1, y - 1, pal.glint);
            break;
        case Eye::up:
            c.rect(ex, y - std::max(1, int(std::lround(s))), w, h, pal.eye);
            break;
        case Eye::down:
            c.rect(ex, y + std::max(1, int(std::lround(s))) - 1, w, std::max(2, h - 1), pal.eye);
            break;
        case Eye::narrow: {
            const int nh = std::max(2, h / 2);
            c.rect(ex, y + h - nh, w, nh, pal.eye);
            if (p.brow) c.rect(ex - 1 + (side > 0 ? 1 : 0), y + h - nh - std::max(1, int(s)) - 1, w, 1, pal.line);
            break;
        }
        case Eye::half: {
            const int nh = std::max(2, h / 2);
            c.rect(ex, y + h - nh, w, nh, pal.eye);
            c.rect(ex, y + h - nh - 1, w, 1, pal.line); // the heavy lid
            break;
        }
        case Eye::arc: {
            // An upturned arc: happy eyes, at least 2 × 2.
            const int aw = std::max(3, w + 1);
            const int ax = side < 0 ? ex - 1 + (w + 1 - aw) : ex;
            const int ah = std::max(2, h - 1);
            for (int i = 0; i < aw; ++i) c.set(ax + i, y + 1, pal.eye);
            for (int j = 1; j < ah; ++j) {
                c.set(ax, y + 1 + j, pal.eye);
                c.set(ax + aw - 1, y + 1 + j, pal.eye);
            }
            break;
        }
        case Eye::cross: {
            const int n = std::max(3, w + 1);
            const int ax = side < 0 ? ex - 1 : ex;
            for (int i = 0; i < n; ++i) {
                c.set(ax + i, y + i, pal.eye);
                c.set(ax + n - 1 - i, y + i, pal.eye);
            }
            break;
        }
        }
    }
}

void drawMouth(Canvas& c, const Palette& pal, const Pose& p, double hx, double hy, double s) {
    const int cx = int(std::lround(hx));
    const int y = int(std::lround(hy + 6 * s));
    if (p.cheeks && s >= 0.9) {
        const int g = int(std::lround(9 * s));
        c.rect(cx - g - 1, y - 1, 2, 1, pal.blush);
        c.rect(cx + g, y - 1, 2, 1, pal.blush);
    }
    switch (p.mouth) {
    case 1: // a small smile
        if (s >= 0.9) {
            c.set(cx - 2, y, pal.line);
            c.rect(cx - 1, y + 1, 2, 1, pal.line);
            c.set(cx + 1, y, pal.line);
        } else {
            c.set(cx, y, pal.line);
        }
        break;
    case 2: // open, cheering
        c.rect(cx - 1, y, 2, std::max(1, int(std::lround(2 * s))), pal.blush);
        break;
    case 3: // wavy, worried
        if (s >= 0.9) {
            c.set(cx - 2, y + 1, pal.line);
            c.set(cx - 1, y, pal.line);
            c.set(cx, y + 1, pal.line);
            c.set(cx + 1, y, pal.line);
        } else {
            c.set(cx, y, pal.line);
        }
        break;
    default:
        break;
    }
}

void mitt(Canvas& c, const Palette& pal, double x, double y, double s) {
    const double r = std::max(1.0, 2.2 * s);
    c.ellipse(x, y, r, r, pal.light);
}

// The creature on the art grid: body parts, rim, face, mitts in front.
void drawCreature(Canvas& c, const Palette& pal, const Pose& p, double s) {
    const double ox = 20 * s + p.dx * s;
    const double headY = (17.5 + p.dy) * s;
    const double headRx = (12.5 + p.squash * 0.5) * s;
    const double headRy = (11 - p.squash * 0.5) * s;
    const double bodyY = (29.5 + p.dy * 0.5 + p.squash * 0.3) * s;

    // Feet, body, head, antenna: one silhouette.
    c.ellipse(ox - 4 * s, 34.5 * s, 2.8 * s, 1.6 * s + 0.5, pal.shade);
    c.ellipse(ox + 4 * s, 34.5 * s, 2.8 * s, 1.6 * s + 0.5, pal.shade);
    c.ellipse(ox, bodyY, 7.5 * s, 5.5 * s, [&](double u, double v) { return v > 0.45 || u > 0.7 ? pal.shade : pal.fill; });
    if (s >= 0.9) c.ellipse(ox, bodyY + 0.8 * s, 3.6 * s, 2.6 * s, pal.light); // belly
    const int ax = int(std::lround(ox + 1 * s));
    const int top = int(std::lround(headY - headRy));
    const int stalk = std::max(2, int(std::lround(3 * s)));
    c.line(ax, top, ax + std::max(1, int(std::lround(s))), top - stalk, pal.fill);
    c.ellipse(ax + std::max(1, int(std::lround(s))) + 0.5, top - stalk - 0.3 * s, std::max(1.0, 1.6 * s), std::max(1.0, 1.6 * s), pal.light);
    c.ellipse(ox, headY, headRx, headRy, [&](double u, double v) {
        if (u * 0.55 + v * 0.85 > 0.78) return pal.shade;
        return pal.fill;
    });
    if (s >= 0.9) c.ellipse(ox - headRx * 0.5, headY - headRy * 0.55, headRx * 0.2, headRy * 0.12, pal.light);

    // Mitts outside the silhouette are part of it; put them in before the rim.
    auto armAt = [&](Arm a, int side) -> std::pair<double, double> {
        switch (a) {
        case Arm::down: return {ox + side * 8.8 * s, bodyY + 0.5 * s};
        case Arm::up: return {ox + side * 12.5 * s, headY - 4 * s};
        case Arm::raised: return {ox + side * 14.5 * s, headY - 2 * s};
        case Arm::cheer: return {ox + side * 13.5 * s, headY - 9 * s};
        case Arm::chin: return {ox + side * 3.5 * s, headY + 8.5 * s};
        case Arm::typing: return {ox + side * 9.5 * s - 3 * s, bodyY + 1.5 * s};
        case Arm::wrench: return {ox + side * 13 * s, headY + 1 * s};
        }
        return {ox, bodyY};
    };
    const auto [lx, ly] = armAt(p.left, -1);
    const auto [rx, ry] = armAt(p.right, 1);
    const bool leftOut = p.left != Arm::chin;
    const bool rightOut = p.right != Arm::chin;
    if (leftOut) mitt(c, pal, lx, ly, s);
    if (rightOut) mitt(c, pal, rx, ry, s);
    c.rim(pal.rim);

    drawEyes(c, pal, p, ox, headY, s);
    drawMouth(c, pal, p, ox, headY, s);
    if (!leftOut) mitt(c, pal, lx, ly, s);
    if (!rightOut) {
        mitt(c, pal, rx, ry, s);
        // An edge so the hand at the chin reads against the face.
        const double r = std::max(1.0, 2.2 * s);
        c.line(int(std::lround(rx - r)), int(std::lround(ry + r)), int(std::lround(rx + r)), int(std::lround(ry + r)), pal.line);
    }

    if (p.drop) {
        const double x = ox - 12 * s, y = headY - 8 * s;
        c.ellipse(x, y + 1.2 * s, std::max(1.0, 1.5 * s), std::max(1.0, 1.6 * s), dropRed);
        c.set(int(std::floor(x)), int(std::floor(y - 0.6 * s)), dropRed);
    }
}

// Small pixel props on the art grid.
void drawCheck(Canvas& c, double s, double ox) {
    const int x = int(std::lround(ox + 11 * s)), y = int(std::lround(6 * s));
    const int k = std::max(1, int(std::lround(s)));
    auto thick = [&](int x0, int y0, int x1, int y1) {
        for (int t = 0; t < k + 1; ++t) c.line(x0, y0 + t, x1, y1 + t, checkInk);
    };
    thick(x, y + 3 * k, x + 2 * k, y + 5 * k);
    thick(x + 2 * k, y + 5 * k, x + 6 * k, y);
    for (int t : {-1, k + 1}) {
        c.line(x, y + 3 * k + t, x + 2 * k, y + 5 * k + t, t < 0 ? checkInk : checkEdge);
        c.line(x + 2 * k, y + 5 * k + t, x + 6 * k, y + t, t < 0 ? checkInk : checkEdge);
    }
}

void drawSparks(Canvas& c, double s, int count) {
    static const std::array<std::array<double, 3>, 4> at{{{5, 7, 1}, {34, 5, 0}, {36, 20, 1}, {3, 22, 0}}};
    for (int i = 0; i < count && i < 4; ++i) {
        const int x = int(std::lround(at[std::size_t(i)][0] * s));
        const int y = int(std::lround(at[std::size_t(i)][1] * s));
        const QRgb col = at[std::size_t(i)][2] > 0 ? sparkGold : sparkWhite;
        const int r = std::max(1, int(std::lround(1.5 * s)));
        for (int t = -r; t <= r; ++t) {
            c.set(x + t, y, col);
            c.set(x, y + t, col);
        }
    }
}

void drawWrench(Canvas& c, double s, double hx, double hy, double angle) {
    const double a = (angle - 60) * M_PI / 180.0;
    const double len = 9 * s;
    const double ex = hx + std::cos(a) * len, ey = hy + std::sin(a) * len;
    const int k = std::max(1, int(std::lround(0.8 * s)));
    for (int t = 0; t < k + 1; ++t) c.line(int(std::lround(hx)), int(std::lround(hy)) + t, int(std::lround(ex)), int(std::lround(ey)) + t, t == k ? wrenchEdge : wrenchInk);
    // The open jaw.
    const double r = std::max(1.5, 2.2 * s);
    c.ellipse(ex, ey, r, r, [&](double u, double v) {
        const double ju = u * std::cos(a) + v * std::sin(a);
        const double jv = -u * std::sin(a) + v * std::cos(a);
        if (ju > 0.1 && std::abs(jv) < 0.45) return QRgb(0);
        return u * u + v * v > 0.55 ? wrenchEdge : wrenchInk;
    });
}

// Full-resolution props placed by fixed coordinates of a 112-pixel cell.
struct Place {
    double k; // sheet pixels per 112-space pixel
    QPointF operator()(double x, double y) const { return {x * k, y * k}; }
};

void fillPolygon(QImage& img, const QPolygonF& poly, QRgb colour) {
    QPainter pa(&img);
    pa.setRenderHint(QPainter::Antialiasing, false);
    pa.setPen(Qt::NoPen);
    pa.setBrush(QColor::fromRgba(colour));
    pa.drawPolygon(poly);
}

void drawLaptop(QImage& img, int ox, int oy, double k) {
    const Place at{k};
    auto off = [&](QPointF p) { return p + QPointF(ox, oy); };
    const QPolygonF base{off(at(16.5, 85.6)), off(at(31.5, 79.2)), off(at(48.5, 85.2)), off(at(33.5, 91.6))};
    const QPolygonF lidOuter{off(at(11.9, 71.6)), off(at(30.4, 64.2)), off(at(33.4, 79.6)), off(at(16.4, 86.6))};
    const QPolygonF screenQuad{off(at(13.9, 71.8)), off(at(29.4, 65.8)), off(at(31.8, 78.7)), off(at(17.9, 84.7))};
    fillPolygon(img, base.translated(0, std::max(1.0, k)), laptopEdge);
    fillPolygon(img, base, laptopShell);
    fillPolygon(img, lidOuter, laptopEdge);
    fillPolygon(img, screenQuad, screen);
}

void drawBubbles(QImage& img, int ox, int oy, double k, int count) {
    // Smallest first: they rise from the head.
    static const std::array<QRectF, 3> rects{QRectF(79, 20, 4, 5), QRectF(82, 13, 7, 7), QRectF(87, 5, 9, 9)};
    for (int i = 0; i < count && i < 3; ++i) {
        const QRectF r = rects[std::size_t(i)];
        const int x0 = int(std::ceil(r.x() * k)), y0 = int(std::ceil(r.y() * k));
        const int x1 = int(std::floor((r.x() + r.width()) * k)) - 1, y1 = int(std::floor((r.y() + r.height()) * k)) - 1;
        if (x1 < x0 || y1 < y0) continue;
        const double cx = (x0 + x1 + 1) / 2.0, cy = (y0 + y1 + 1) / 2.0;
        const double rx = (x1 - x0 + 1) / 2.0, ry = (y1 - y0 + 1) / 2.0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
                const double d = u * u + v * v;
                if (d > 1.0 && !(rx < 2 && ry < 2)) continue;
                const bool edge = d > 0.45 && rx >= 2;
                img.setPixel(ox + x, oy + y, edge ? bubbleEdge : bubble);
            }
        }
    }
}

void drawZ(QImage& img, int ox, int oy, const QRectF& r, double k) {
    const int x0 = int(std::ceil(r.x() * k)), y0 = int(std::ceil(r.y() * k));
    const int x1 = int(std::floor((r.x() + r.width()) * k)) - 1, y1 = int(std::floor((r.y() + r.height()) * k)) - 1;
    if (x1 - x0 < 1 || y1 - y0 < 1) return;
    const int t = x1 - x0 >= 5 ? 2 : 1;
    for (int x = x0; x <= x1; ++x)
        for (int j = 0; j < t; ++j) {
            img.setPixel(ox + x, oy + y0 + j, zInk);
            img.setPixel(ox + x, oy + y1 - j, zInk);
        }
    const int rows = y1 - y0 - 2 * t + 1;
    for (int i = 0; i < rows; ++i) {
        const double f = rows > 1 ? double(i) / (rows - 1) : 0.5;
        const int x = int(std::lround(x1 - t + 1 - f * (x1 - x0 - t + 1)));
        for (int j = 0; j < t; ++j) {
            const int xx = std::clamp(x + j - (t - 1), x0, x1);
            img.setPixel(ox + xx, oy + y0 + t + i, zInk);
        }
    }
}

QImage drawCell(const Sheet& sheet, const Palette& pal, const QString& state, int frame) {
    const int grid = sheet.cell / artScale;
    Frame f(grid);
    const Pose p = pose(state, frame);
    drawCreature(f.art, pal, p, f.s);
    if (p.check) drawCheck(f.art, f.s, 20 * f.s);
    if (p.sparks) drawSparks(f.art, f.s, p.sparks);
    if (p.wrench != 0 || p.right == Arm::wrench) {
        const double ox = 20 * f.s + p.dx * f.s;
        drawWrench(f.art, f.s, ox + 13 * f.s, (17.5 + p.dy + 1) * f.s, p.wrench);
    }
    QImage cell = f.art.image(artScale);
    const double k = sheet.cell / 112.0;
    if (p.laptop) drawLaptop(cell, 0, 0, k);
    // The panel sheets keep bubbles and letters exactly where the agents screen cuts them
    // out; the small sheets draw them a little larger so they still read.
    const double pk = sheet.cell == 112 ? k : k * 1.2;
    const int pox = sheet.cell == 112 ? 0 : int(std::lround(sheet.cell - 97 * pk));
    if (p.bubbles) drawBubbles(cell, pox, 0, pk, p.bubbles);
    if (p.zs >= 1) drawZ(cell, pox, 0, QRectF(86, 16, 8, 7), pk);
    if (p.zs >= 2) drawZ(cell, pox, 0, QRectF(88, 7, 8, 9), pk);
    return cell;
}

// The sheet with an exact palette (a sheet has a couple of dozen colours): an indexed PNG
// decodes several times faster than a true-colour one.
QImage indexed(const QImage& sheet) {
    std::vector<QRgb> colours;
    for (int y = 0; y < sheet.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        for (int x = 0; x < sheet.width(); ++x) colours.push_back(line[x]);
    }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() > 256) return sheet;
    QImage out(sheet.size(), QImage::Format_Indexed8);
    out.setColorTable(QList<QRgb>(colours.begin(), colours.end()));
    for (int y = 0; y < sheet.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < sheet.width(); ++x)
            dst[x] = uchar(std::lower_bound(colours.begin(), colours.end(), line[x]) - colours.begin());
    }
    return out;
}

// The sheet on the indices of `like`, a sheet of the same size: when the two pictures
// differ only in their colours (the same creature in another colour), every pixel keeps the
// index it has in `like` and only the colour table differs, so both files carry the same
// pixel data and the atlas can hold it once. Nothing when the colours do not pair up.
std::optional<QImage> indexedLike(const QImage& sheet, const QImage& like) {
    if (like.format() != QImage::Format_Indexed8 || like.size() != sheet.size()) return std::nullopt;
    QList<QRgb> table(like.colorCount(), 0);
    QList<bool> set(like.colorCount(), false);
    QHash<QRgb, int> index;
    for (int y = 0; y < sheet.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        const uchar* ref = like.constScanLine(y);
        for (int x = 0; x < sheet.width(); ++x) {
            const int i = ref[x];
            if (!set[i]) {
                if (index.contains(line[x])) return std::nullopt; // two indices, one colour
                set[i] = true;
                table[i] = line[x];
                index.insert(line[x], i);
            } else if (table[i] != line[x]) {
                return std::nullopt; // one index, two colours
            }
        }
    }
    QImage out = like.copy();
    out.setColorTable(table);
    return out;
}

QString colourOf(const QString& set) {
    const QStringList parts = set.split(QLatin1Char('-'));
    return parts.size() == 3 ? parts.at(1) : QString();
}

} // namespace

QStringList states() {
    return {QStringLiteral("idle"),   QStringLiteral("happy"),     QStringLiteral("thinking"),
            QStringLiteral("focused"), QStringLiteral("sleepy"),   QStringLiteral("waiting"),
            QStringLiteral("done"),   QStringLiteral("celebrate"), QStringLiteral("working"),
            QStringLiteral("tool"),   QStringLiteral("error")};
}

QList<Sheet> sheets() {
    QList<Sheet> out;
    out.append({QStringLiteral("vetra-wing"), QStringLiteral("vetra-wing.png"), 80, 2, 6, 10, 0});
    // The panel's own faces (empty states, setup, tile moments) are drawn larger than the wing.
    out.append({QStringLiteral("vetra-panel"), QStringLiteral("vetra-panel.png"), 112, 2, 6, 10, 0});
    for (const char* colour : {"blue", "pink", "lilac", "mint", "amber"}) {
        const QString c = QString::fromLatin1(colour);
        out.append({QStringLiteral("sibling-%1-pill").arg(c), QStringLiteral("sibling-%1-pill.png").arg(c), 40, 2, 6, 10, 0});
        out.append({QStringLiteral("sibling-%1-panel").arg(c), QStringLiteral("sibling-%1-panel.png").arg(c), 112, 2, 6, 10, 0});
    }
    return out;
}

QImage draw(const Sheet& sheet) {
    const QStringList rows = states();
    QImage img(sheet.cell * sheet.frames, sheet.cell * int(rows.size()), QImage::Format_ARGB32);
    img.fill(0);
    const Palette pal = palette(colourOf(sheet.set));
    QPainter pa(&img);
    pa.setCompositionMode(QPainter::CompositionMode_Source);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < sheet.frames; ++c) pa.drawImage(c * sheet.cell, r * sheet.cell, drawCell(sheet, pal, rows.at(r), c));
    return img;
}

QByteArray atlasJson() {
    QList<Sheet> all = sheets();
    std::sort(all.begin(), all.end(), [](const Sheet& a, const Sheet& b) { return a.set < b.set; });
    QByteArray out = "{\n  \"sets\": {\n";
    const QStringList rows = states();
    QStringList quoted;
    for (const QString& s : rows) quoted << QStringLiteral("\"%1\"").arg(s);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Sheet& s = all.at(i);
        out += QStringLiteral("    \"%1\": {\n      \"cell\": %2,\n      \"file\": \"%3\",\n      \"fps\": %4,\n"
                              "      \"frames\": %5,\n      \"rest\": %6,\n      \"scale\": %7,\n      \"states\": [%8]\n    }%9\n")
                   .arg(s.set)
                   .arg(s.cell)
                   .arg(s.file)
                   .arg(s.fps)
                   .arg(s.frames)
                   .arg(s.rest)
                   .arg(s.scale)
                   .arg(quoted.join(QStringLiteral(", ")))
                   .arg(i + 1 < all.size() ? QStringLiteral(",") : QString())
                   .toUtf8();
    }
    out += "  }\n}\n";
    return out;
}

bool writeAll(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    // The first sheet of each size lends its indices to the later ones where it can.
    QHash<int, QImage> firstOfSize;
    for (const Sheet& s : sheets()) {
        const QString path = QDir(folder).filePath(s.file);
        const QImage drawn = draw(s);
        QImage out;
        if (const auto it = firstOfSize.constFind(s.cell); it != firstOfSize.cend()) {
            out = indexedLike(drawn, *it).value_or(indexed(drawn));
        } else {
            out = indexed(drawn);
            firstOfSize.insert(s.cell, out);
        }
        if (!out.save(path, "PNG")) {
            if (error) *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    QFile f(QDir(folder).filePath(QStringLiteral("atlas.json")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(atlasJson()) < 0) {
        if (error) *error = QStringLiteral("cannot write atlas.json");
        return false;
    }
    return true;
}

} // namespace MascotArt
