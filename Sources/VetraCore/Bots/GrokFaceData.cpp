#include "VetraCore/Bots/GrokFaceData.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace vetra::GrokFaceData {

namespace {

struct FacePoint {
    double x, y;
};

// A smooth closed outline from a parametric curve: `samples` points taken clockwise on
// screen from t = 0 (the right-hand edge, near the vertical centre), fitted to the given
// extents and joined by the cubic segments of a closed Catmull-Rom spline through them.
QString sampledOutline(const std::function<FacePoint(double t)>& curve, int samples, double x0, double x1,
                       double y0, double y1) {
    std::vector<FacePoint> p(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        p[size_t(i)] = curve(2 * std::numbers::pi * i / samples);
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const auto& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    for (auto& q : p) {
        q.x = x0 + (q.x - minX) / (maxX - minX) * (x1 - x0);
        q.y = y0 + (q.y - minY) / (maxY - minY) * (y1 - y0);
    }
    const auto num = [](double v) {
        QString s = QString::number(std::round(v * 100) / 100, 'f', 2);
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
        return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
    };
    const auto pair = [&](FacePoint q) { return num(q.x) + u' ' + num(q.y); };
    const auto at = [&](int i) { return p[size_t((i % samples + samples) % samples)]; };
    QString out = QStringLiteral("M") + pair(p[0]);
    for (int i = 0; i < samples; ++i) {
        const FacePoint a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
        const FacePoint c1{b.x + (c.x - a.x) / 6, b.y + (c.y - a.y) / 6};
        const FacePoint c2{c.x - (d.x - b.x) / 6, c.y - (d.y - b.y) / 6};
        out += u'C' + pair(c1) + u' ' + pair(c2) + u' ' + pair(c);
    }
    return out + u'Z';
}

double signedPow(double v, double e) { return std::copysign(std::pow(std::abs(v), e), v); }

QString pebblePath() {
    return sampledOutline(
        [](double t) {
            const double r = 1 + 0.035 * std::sin(2 * t + 0.6) + 0.025 * std::cos(3 * t);
            return FacePoint{r * signedPow(std::cos(t), 0.8), r * 0.92 * signedPow(std::sin(t), 0.8)};
        },
        128, 0.05, 228.51, 10.55, 217.99);
}

QString beanPath() {
    return sampledOutline(
        [](double t) {
            const double dent = 0.22 * std::exp(-std::pow((t - std::numbers::pi) / 0.6, 2));
            return FacePoint{std::cos(t) + dent, std::sin(t) * (1 + 0.05 * std::cos(t))};
        },
        128, 26.58, 201.94, 0.04, 228.51);
}

QString eggPath() {
    return sampledOutline(
        [](double t) {
            return FacePoint{std::cos(t) * (1 + 0.13 * std::sin(t)), std::sin(t)};
        },
        128, 20.09, 208.45, 0.05, 228.49);
}

QString squirclePath() {
    return sampledOutline(
        [](double t) {
            return FacePoint{signedPow(std::cos(t), 0.5), signedPow(std::sin(t), 0.5)};
        },
        128, 0.05, 228.49, 0.05, 228.49);
}

QString gemPath() {
    // An octagon with softened corners: the polygon's radius blended with a circle's.
    return sampledOutline(
        [](double t) {
            const double k = 8, sector = 2 * std::numbers::pi / k;
            const double local = std::fmod(t + sector / 2, sector) - sector / 2;
            const double r = 0.8 * std::cos(std::numbers::pi / k) / std::cos(local) + 0.2;
            return FacePoint{r * std::cos(t), r * std::sin(t)};
        },
        128, 1.06, 227.48, 0.05, 228.49);
}

QString cloudPath() {
    return sampledOutline(
        [](double t) {
            // Six round lobes meeting in soft notches.
            const double r = 1 + 0.11 * std::pow(std::abs(std::cos(3 * t)), 0.8);
            return FacePoint{r * std::cos(t), r * 0.82 * std::sin(t)};
        },
        160, 0.03, 228.51, 22.49, 206.04);
}

QString leafPath() {
    // Pointed at the top and the bottom, slightly bent.
    return sampledOutline(
        [](double t) {
            const double s = std::cos(t);
            return FacePoint{s * std::abs(s) + 0.08 * std::sin(2 * t), std::sin(t)};
        },
        128, 25.32, 203.22, 0.05, 228.49);
}

Shape makeShape(const char* name, double x, double y, double sx, double sy, double eyeSize, double tilt,
                QString path) {
    return Shape{QString::fromLatin1(name), std::move(path), Tune{x, y, sx, sy, eyeSize}, tilt};
}

QString fixedPath(const char* path) { return QString::fromLatin1(path); }

} // namespace

const QList<Shape>& shapes() {
    static const QList<Shape> table{
        makeShape(
            "blob", 0, 0, 1, 1, 1, 1,
            fixedPath(
                "M228.541 114.228C228.541 130.133 225.184 145.994 218.738 160.534C212.674 174.217 203.904 "
                "186.669 193.065 196.988C155.933 232.34 99.497 238.596 55.5255 212.24C45.097 205.99 "
                "35.6851 198.072 27.7451 188.866C19.1926 178.953 12.3686 167.569 7.65781 155.351C2.60712 "
                "142.264 0 128.257 0 114.228C0 98.3219 3.35751 82.4611 9.80315 67.9215C15.8672 54.2382 "
                "24.6377 41.7862 35.4767 31.4668C72.6081 -3.88483 129.044 -10.1413 173.016 16.2153C183.444 "
                "22.4653 192.856 30.3829 200.796 39.5896C209.349 49.5018 216.173 60.8859 220.883 "
                "73.1037C225.934 86.1906 228.541 100.198 228.541 114.228Z")),
        makeShape("pebble", 2, 0, 0.97, 0.86, 1, 1, pebblePath()),
        makeShape("bean", 0, 0, 0.72, 0.9, 0.87, 1, beanPath()),
        makeShape("egg", 0, 2, 0.77, 0.97, 0.93, 1, eggPath()),
        makeShape("squircle", 0, 0, 1, 1, 1, 0.55, squirclePath()),
        makeShape(
            "tablet", 0, 0, 0.94, 0.65, 0.82, 0.38,
            fixedPath("M74.27 40.27L154.27 40.27C195.14 40.27 228.27 73.4 228.27 114.27C228.27 155.14 195.14 "
                      "188.27 154.27 188.27L74.27 188.27C33.4 188.27 0.27 155.14 0.27 114.27C0.27 73.4 33.4 "
                      "40.27 74.27 40.27Z")),
        makeShape(
            "capsule", 0, 0, 0.64, 0.92, 0.81, 1,
            fixedPath(
                "M41.49 155.71L41.49 72.83C41.49 32.64 74.08 0.05 114.27 0.05C154.47 0.05 187.05 32.64 "
                "187.05 72.83L187.05 155.71C187.05 195.91 154.47 228.49 114.27 228.49C74.08 228.49 41.49 "
                "195.91 41.49 155.71Z")),
        makeShape(
            "cylinder", 0, 0, 0.85, 0.96, 0.99, 0.45,
            fixedPath(
                "M16.66 35.35C16.66 15.85 60.37 0.05 114.27 0.05C168.18 0.05 211.88 15.85 211.88 "
                "35.35L211.88 193.19C211.88 212.69 168.18 228.49 114.27 228.49C60.37 228.49 16.66 212.69 "
                "16.66 193.19Z")),
        makeShape(
            "hex", 0, 0, 0.91, 0.91, 1, 1,
            fixedPath("M217.73 153.04Q217.73 174 199.58 184.48L132.42 223.25Q114.27 233.73 96.12 "
                      "223.25L28.96 184.48Q10.81 174 10.81 153.04L10.81 75.5Q10.81 54.54 28.96 44.06L96.12 "
                      "5.29Q114.27 -5.19 132.42 5.29L199.58 44.06Q217.73 54.54 217.73 75.5Z")),
        makeShape("gem", 0, 0, 0.89, 0.89, 0.99, 1, gemPath()),
        makeShape(
            "crystal", 0, 0, 0.71, 0.89, 0.86, 1,
            fixedPath("M97.42 6.76Q114.27 -6.77 131.12 6.76L174.45 41.54Q196.36 59.12 196.36 87.2L196.36 "
                      "149.84Q196.36 171.44 179.51 184.97L136.17 219.76Q114.27 237.33 92.37 219.76L49.03 "
                      "184.97Q32.19 171.44 32.19 149.84L32.19 87.2Q32.19 59.12 54.09 41.54Z")),
        makeShape("wedge", 0, 24, 0.7, 0.7, 0.79, 0.22,
                  fixedPath("M77.26 42.06Q114.27 -22.05 151.28 42.06L216.15 154.43Q253.17 218.53 179.14 "
                            "218.53L49.4 218.53Q-24.62 218.53 12.39 154.43Z")),
        makeShape(
            "shield", 0, 0, 0.79, 0.98, 0.95, 1,
            fixedPath(
                "M15.21 40.48C15.21 8.14 64.74 0.05 114.27 0.05C163.8 0.05 213.33 8.14 213.33 "
                "40.48C213.33 165.17 175.69 228.49 114.27 228.49C52.85 228.49 15.21 165.17 15.21 40.48Z")),
        makeShape(
            "dome", 0, 4, 0.85, 0.68, 0.82, 0.15,
            fixedPath(
                "M0.27 170.27C0.27 94.06 51.31 32.27 114.27 32.27C177.23 32.27 228.27 94.06 228.27 "
                "170.27L228.27 170.27C228.27 196.27 228.27 196.27 202.27 196.27L26.27 196.27C0.27 196.27 "
                "0.27 196.27 0.27 170.27Z")),
        makeShape(
            "arch", 0, 0, 0.67, 0.97, 0.85, 0.15,
            fixedPath(
                "M37.45 76.87C37.45 34.45 71.85 0.05 114.27 0.05C156.69 0.05 191.09 34.45 191.09 "
                "76.87L191.09 208.27C191.09 228.49 191.09 228.49 170.88 228.49L57.67 228.49C37.45 228.49 "
                "37.45 228.49 37.45 208.27Z")),
        makeShape("cloud", 0, 4, 0.79, 0.7, 0.81, 1, cloudPath()),
        makeShape(
            "teardrop", 0, 22, 0.79, 0.79, 0.88, 1,
            fixedPath("M125.97 7.2Q114.27 -7.28 102.57 7.2L43.49 80.31C13.46 117.46 17.28 171.51 52.23 "
                      "204.08C87.17 236.65 141.37 236.65 176.32 204.08C211.26 171.51 215.08 117.46 185.05 "
                      "80.31Z")),
        makeShape("leaf", 0, 0, 0.73, 0.91, 0.88, 1, leafPath()),
    };
    return table;
}

const QList<Colour>& colours() {
    static const QList<Colour> table{
        {QStringLiteral("black"), QStringLiteral("#585858"), QStringLiteral("#000000"),
         QStringLiteral("#000000")},
        {QStringLiteral("brown"), QStringLiteral("#AE8968"), QStringLiteral("#855C36"),
         QStringLiteral("#A27952")},
        {QStringLiteral("red"), QStringLiteral("#FF5667"), QStringLiteral("#E02135"),
         QStringLiteral("#FF3E51")},
        {QStringLiteral("orange"), QStringLiteral("#FF8838"), QStringLiteral("#E05B00"),
         QStringLiteral("#FF781C")},
        {QStringLiteral("yellow"), QStringLiteral("#FFAF38"), QStringLiteral("#E08600"),
         QStringLiteral("#FFAF38")},
        {QStringLiteral("green"), QStringLiteral("#1CCF82"), QStringLiteral("#009957"),
         QStringLiteral("#00C972")},
        {QStringLiteral("cyan"), QStringLiteral("#58D3C5"), QStringLiteral("#00A592"),
         QStringLiteral("#1CC3B0")},
        {QStringLiteral("blue"), QStringLiteral("#459FFE"), QStringLiteral("#0E74E0"),
         QStringLiteral("#2A92FE")},
        {QStringLiteral("violet"), QStringLiteral("#B792FE"), QStringLiteral("#804EE0"),
         QStringLiteral("#A97EFE")},
        {QStringLiteral("magenta"), QStringLiteral("#FF77BE"), QStringLiteral("#E02A88"),
         QStringLiteral("#FF5EB1")},
        {QStringLiteral("gray"), QStringLiteral("#A6A6A6"), QStringLiteral("#696969"),
         QStringLiteral("#959595")},
    };
    return table;
}

std::optional<Shape> shape(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    for (const auto& s : shapes())
        if (s.name == *name) return s;
    return std::nullopt;
}

std::optional<Colour> colour(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    for (const auto& c : colours())
        if (c.name == *name) return c;
    return std::nullopt;
}

quint32 fnv1a(const QString& text) {
    quint32 hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

Face faceForId(const QString& id) {
    const auto& s = shapes();
    const auto& c = colours();
    return Face{s.at(qsizetype(fnv1a(id + QStringLiteral(":shape")) % quint32(s.size()))),
                c.at(qsizetype(fnv1a(id + QStringLiteral(":color")) % quint32(c.size())))};
}

Face face(const std::optional<QString>& shapeName, const std::optional<QString>& colourName,
          const std::optional<QString>& id) {
    const Face fallback =
        id ? faceForId(*id) : Face{*shape(QStringLiteral("blob")), *colour(QStringLiteral("violet"))};
    return Face{shape(shapeName).value_or(fallback.shape), colour(colourName).value_or(fallback.colour)};
}

} // namespace vetra::GrokFaceData
