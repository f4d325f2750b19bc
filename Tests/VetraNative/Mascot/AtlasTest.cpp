// Reading the atlas file, frame rectangles, stills and the grey variant.
#include "VetraNative/Mascot/Atlas.h"

#include "Support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace vetra {
namespace {

// A 2-frame, 3-state sheet of 10-pixel cells whose pixels tell their cell.
QByteArray sheetPng(int cell = 10, int frames = 2, int rows = 3) {
    QImage img(cell * frames, cell * rows, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgba(40 * (x / cell), 60 * (y / cell), 200, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

struct Fixture {
    test::TempDir dir;
    explicit Fixture(const QByteArray& json) {
        dir.write(QStringLiteral("atlas.json"), json);
        dir.write(QStringLiteral("sheet.png"), sheetPng());
    }
    Atlas atlas() const { return Atlas(dir.path()); }
};

const QByteArray good = R"({"sets": {"s": {"file": "sheet.png", "cell": 10, "scale": 2, "frames": 2, "fps": 12,
                            "rest": 1, "states": ["idle", "happy", "error"]}}, "tints": {"a": "b"}})";

TEST(AtlasTest, ReadingTheFile) {
    struct Row {
        const char* name;
        std::optional<QByteArray> json; // nothing: no file at all
        int sets;
    };
    const Row rows[] = {
        {"good", good, 1},
        {"missing file", std::nullopt, 0},
        {"bad JSON", QByteArray("{\"sets\": {"), 0},
        {"top level array", QByteArray("[1]"), 0},
        {"sets not an object", QByteArray(R"({"sets": [1]})"), 0},
        {"a set that is not an object", QByteArray(R"({"sets": {"a": {"file": "x"}, "b": 3}})"), 0},
        {"no sets", QByteArray(R"({"tints": {}})"), 0},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        if (r.json) dir.write(QStringLiteral("atlas.json"), *r.json);
        Atlas a(dir.path());
        EXPECT_EQ(a.manifest().size(), r.sets) << r.name;
    }
    EXPECT_FALSE(Atlas(std::nullopt).hasSets());
    EXPECT_FALSE(Atlas(std::nullopt).set(QStringLiteral("s"), false));
}

TEST(AtlasTest, DefaultsAndWrongTypes) {
    Fixture f(R"({"sets": {"d": {"file": "sheet.png"},
                           "w": {"file": "sheet.png", "cell": "10", "scale": 1.5, "frames": true, "fps": "x",
                                 "rest": [], "states": "idle"},
                           "nofile": {"cell": 10}, "badfile": {"file": 7}, "gone": {"file": "nope.png"},
                           "zero": {"file": "sheet.png", "cell": 0}, "neg": {"file": "sheet.png", "scale": -2}}})");
    Atlas a = f.atlas();
    for (const char* name : {"d", "w"}) {
        const auto s = a.set(QString::fromLatin1(name), false);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->cell, 40) << name;
        EXPECT_EQ(s->scale, 2) << name;
        EXPECT_EQ(s->frames, 1) << name;
        EXPECT_EQ(s->fps, 20) << name;
        EXPECT_EQ(s->rest, 0) << name;
        EXPECT_TRUE(s->states.isEmpty()) << name;
    }
    // Unusable sets: no file, a file name of the wrong type, an unreadable image, and a
    // cell or scale that would divide by zero.
    for (const char* name : {"nofile", "badfile", "gone", "zero", "neg", "absent"})
        EXPECT_FALSE(a.set(QString::fromLatin1(name), false)) << name;
    EXPECT_FALSE(a.still(QStringLiteral("zero"), QStringLiteral("idle"), false));
    EXPECT_EQ(a.sets().size(), 2);
}

TEST(AtlasTest, FrameRectanglesAndStills) {
    Fixture f(good);
    Atlas a = f.atlas();
    const auto s = a.set(QStringLiteral("s"), false);
    ASSERT_TRUE(s);
    struct Row {
        const char* state;
        int frame;
        std::optional<QRectF> rect;
    };
    const double third = 1.0 / 3;
    const Row rows[] = {
        {"idle", 0, QRectF(0, 2 * third, 0.5, third)},  {"idle", 1, QRectF(0.5, 2 * third, 0.5, third)},
        {"error", 0, QRectF(0, 0, 0.5, third)},          {"happy", 7, QRectF(0.5, third, 0.5, third)},
        {"happy", -1, QRectF(0, third, 0.5, third)},     {"sleepy", 0, std::nullopt},
    };
    for (const Row& r : rows) {
        const auto got = s->rect(QString::fromLatin1(r.state), r.frame);
        ASSERT_EQ(got.has_value(), r.rect.has_value()) << r.state;
        if (r.rect) {
            EXPECT_NEAR(got->x(), r.rect->x(), 1e-12) << r.state << r.frame;
            EXPECT_NEAR(got->y(), r.rect->y(), 1e-12) << r.state << r.frame;
            EXPECT_NEAR(got->width(), r.rect->width(), 1e-12);
            EXPECT_NEAR(got->height(), r.rect->height(), 1e-12);
        }
    }
    // The still is the rest column (1) of the state's row, cell ÷ scale points square.
    const auto still = a.still(QStringLiteral("s"), QStringLiteral("happy"), false);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), QSize(10, 10));
    EXPECT_EQ(still->deviceIndependentSize(), QSizeF(5, 5));
    EXPECT_EQ(QColor(still->pixel(3, 3)), QColor(40, 60, 200));
    EXPECT_FALSE(a.still(QStringLiteral("s"), QStringLiteral("sleepy"), false));

    // A rest column outside the sheet gives no still (the rectangle clamps instead).
    Fixture far(R"({"sets": {"s": {"file": "sheet.png", "cell": 10, "scale": 3, "frames": 2, "rest": 5,
                                   "states": ["idle"]}}})");
    Atlas b = far.atlas();
    EXPECT_FALSE(b.still(QStringLiteral("s"), QStringLiteral("idle"), false));
    Fixture three(R"({"sets": {"s": {"file": "sheet.png", "cell": 10, "scale": 3, "states": ["idle"]}}})");
    Atlas c = three.atlas();
    EXPECT_EQ(c.still(QStringLiteral("s"), QStringLiteral("idle"), false)->deviceIndependentSize(), QSizeF(3, 3));
}

TEST(AtlasTest, GreyVariantIsCachedBesideTheColourOne) {
    Fixture f(good);
    Atlas a = f.atlas();
    const auto colour = a.set(QStringLiteral("s"), false);
    const auto grey = a.set(QStringLiteral("s"), true);
    ASSERT_TRUE(colour && grey);
    EXPECT_TRUE(a.sets().contains(QStringLiteral("s")));
    EXPECT_TRUE(a.sets().contains(QStringLiteral("s|mono")));
    const QColor g = QColor::fromRgba(grey->image.pixel(15, 15)); // a cell of (40, 60, 200)
    EXPECT_EQ(g.red(), g.green());
    EXPECT_EQ(g.green(), g.blue());
    // ((0.1·40 + 0.4·60 + 0.5·200) ÷ 255 − 0.5) × 1.2 + 0.5 = 0.5024 → 128
    EXPECT_EQ(g.red(), 128);
    EXPECT_EQ(QColor::fromRgba(colour->image.pixel(15, 15)).blue(), 200);
    // The colour entry is still there for the way back.
    EXPECT_EQ(a.set(QStringLiteral("s"), false)->image.cacheKey(), colour->image.cacheKey());
}

// A 4-colour palette sheet whose index at (x, y) follows `pattern`.
QByteArray palettePng(const QList<QRgb>& colours, int pattern, const char* text = nullptr) {
    QImage img(12, 8, QImage::Format_Indexed8);
    img.setColorTable(colours);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, uint((x + pattern * y) % 4));
    if (text) img.setText(QStringLiteral("note"), QString::fromLatin1(text));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Sheets whose files hold the same pixel indices under other colours are decoded once and
// share their pixels; every set still shows exactly what its own file holds.
TEST(AtlasTest, SheetsOfOneLayoutShareTheirPixels) {
    const QList<QRgb> plum = {qRgba(0, 0, 0, 0), qRgb(62, 55, 80), qRgb(156, 144, 192), qRgba(92, 178, 255, 128)};
    const QList<QRgb> mint = {qRgba(0, 0, 0, 0), qRgb(30, 88, 76), qRgb(150, 222, 186), qRgba(92, 178, 255, 128)};
    test::TempDir dir;
    dir.write(QStringLiteral("a.png"), palettePng(plum, 1));
    dir.write(QStringLiteral("b.png"), palettePng(mint, 1));
    dir.write(QStringLiteral("c.png"), palettePng(plum, 2));         // other indices
    dir.write(QStringLiteral("d.png"), palettePng(mint, 1, "hello")); // a chunk the reader keeps
    dir.write(QStringLiteral("e.png"), sheetPng());                 // true colour
    QByteArray json = R"({"sets": {)";
    for (const char* n : {"a", "b", "c", "d", "e"})
        json += QStringLiteral(R"("%1": {"file": "%1.png", "cell": 4},)").arg(QLatin1String(n)).toUtf8();
    json.chop(1);
    json += "}}";
    dir.write(QStringLiteral("atlas.json"), json);

    Atlas atlas(dir.path());
    QHash<QString, QImage> images;
    for (const char* n : {"a", "b", "c", "d", "e"}) {
        const QString name = QString::fromLatin1(n);
        const auto s = atlas.set(name, false);
        ASSERT_TRUE(s) << n;
        images.insert(name, s->image);
        const QImage file(dir.file(name + QStringLiteral(".png")));
        EXPECT_EQ(s->image.convertToFormat(QImage::Format_ARGB32), file.convertToFormat(QImage::Format_ARGB32)) << n;
    }
    const auto bits = [&](const char* n) { return images.value(QString::fromLatin1(n)).constBits(); };
    EXPECT_EQ(bits("a"), bits("b"));
    EXPECT_NE(bits("a"), bits("c"));
    EXPECT_NE(bits("a"), bits("d"));
    EXPECT_NE(bits("b"), bits("d"));

    // A write to one of them copies first: the other keeps its pixels.
    QImage changed = images.value(QStringLiteral("b"));
    changed.setPixel(0, 0, 2);
    EXPECT_EQ(qAlpha(atlas.set(QStringLiteral("a"), false)->image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(atlas.set(QStringLiteral("b"), false)->image.pixel(0, 0)), 0);
}

} // namespace
} // namespace vetra

namespace vetra {
namespace {

// Numbers beyond what a sheet can hold: a rest column whose pixel offset (cell × rest) does
// not fit an int must not wrap around into the sheet, and such a set is unusable.
TEST(AtlasTest, NumbersNoSheetCanHoldMakeTheSetUnusable) {
    struct Case {
        const char* name;
        const char* fields;
    };
    const Case cases[] = {
        {"rest that wraps to column 4 in 32 bits", R"("cell": 10, "rest": 429496730)"},
        {"rest past the int range", R"("cell": 10, "rest": 1000000000)"},
        {"huge cell", R"("cell": 1000000000)"},
        {"huge negative frames", R"("frames": -1000000000)"},
        {"huge scale", R"("cell": 10, "scale": 99999999)"},
    };
    for (const Case& c : cases) {
        const QByteArray json = QByteArray(R"({"sets": {"s": {"file": "sheet.png", "states": ["idle", "happy"], )") +
                                c.fields + "}}}";
        Fixture f(json);
        Atlas a = f.atlas();
        EXPECT_FALSE(a.set(QStringLiteral("s"), false)) << c.name;
        EXPECT_FALSE(a.still(QStringLiteral("s"), QStringLiteral("happy"), false)) << c.name;
    }
    // The largest numbers a sheet holds still read.
    Fixture edge(R"({"sets": {"s": {"file": "sheet.png", "cell": 10, "rest": 32767, "frames": 32767,
                                     "states": ["idle"]}}})");
    Atlas a = edge.atlas();
    const auto s = a.set(QStringLiteral("s"), false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rest, 32767);
    EXPECT_FALSE(a.still(QStringLiteral("s"), QStringLiteral("idle"), false)); // past the sheet's columns
}

} // namespace
} // namespace vetra

namespace vetra {
namespace {

// A sheet read ahead on the worker is the one the set draws, even once the file has gone
// from the folder; one not read ahead is read at its first use. Names the file does not
// list are passed over.
TEST(AtlasTest, APrefetchedSheetIsTheOneTheSetDraws) {
    for (const bool ahead : {true, false}) {
        Fixture f(good);
        Atlas atlas = f.atlas();
        if (ahead) atlas.prefetch({QStringLiteral("missing"), QStringLiteral("s")});
        atlas.settle();
        ASSERT_TRUE(QFile::remove(f.dir.file(QStringLiteral("sheet.png"))));
        const std::optional<AtlasSet> s = atlas.set(QStringLiteral("s"), false);
        ASSERT_EQ(s.has_value(), ahead) << ahead;
        if (!ahead) continue;
        EXPECT_EQ(s->image.convertToFormat(QImage::Format_ARGB32),
                  QImage::fromData(sheetPng(), "PNG").convertToFormat(QImage::Format_ARGB32));
    }
}

} // namespace
} // namespace vetra
