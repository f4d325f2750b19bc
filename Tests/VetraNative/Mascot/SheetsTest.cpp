// The committed mascot art: the atlas lists exactly the generated sheets, every set and
// state resolves, the eyes are found in every frame, and the panel sheets carry the props
// the agents screen cuts out.
#include "MascotArt.h"
#include "VetraCore/Notch/EyeFinder.h"
#include "VetraNative/Mascot/Atlas.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace vetra {
namespace {

QString committed(const QString& name) {
    return QDir(QStringLiteral(VETRA_SOURCE_ROOT "/Resources/Mascot")).filePath(name);
}

std::vector<std::uint8_t> cellBytes(const QImage& sheet, int cell, int column, int row) {
    const QImage c = sheet.copy(column * cell, row * cell, cell, cell).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    std::vector<std::uint8_t> out(std::size_t(cell) * std::size_t(cell) * 4);
    for (int y = 0; y < cell; ++y)
        std::memcpy(out.data() + std::size_t(y) * std::size_t(cell) * 4, c.constScanLine(y), std::size_t(cell) * 4);
    return out;
}

TEST(MascotSheetsTest, TheBundledAtlasListsExactlyTheGeneratedSheets) {
    Atlas& atlas = Atlas::shared();
    QStringList listed = atlas.manifest().keys();
    QStringList made;
    for (const auto& s : MascotArt::sheets()) made << s.set;
    listed.sort();
    made.sort();
    EXPECT_EQ(listed, made);
    EXPECT_EQ(made.size(), 12);
    for (const auto& s : MascotArt::sheets()) {
        for (bool mono : {false, true}) {
            const auto set = atlas.set(s.set, mono);
            ASSERT_TRUE(set) << qPrintable(s.set);
            EXPECT_EQ(set->image.width(), s.cell * s.frames);
            for (const QString& state : MascotArt::states()) {
                for (int f = 0; f < set->frames; ++f) EXPECT_TRUE(set->rect(state, f)) << qPrintable(s.set + state);
                const auto still = atlas.still(s.set, state, mono);
                ASSERT_TRUE(still) << qPrintable(s.set + state);
                EXPECT_EQ(still->deviceIndependentSize(), QSizeF(s.cell / s.scale, s.cell / s.scale));
            }
        }
    }
    const auto wing = atlas.set(QStringLiteral("vetra-wing"), false);
    EXPECT_EQ(wing->cell / wing->scale, 40); // 40 points of art shown at 34
    EXPECT_EQ(atlas.set(QStringLiteral("sibling-mint-panel"), false)->cell, 112);
    EXPECT_EQ(atlas.set(QStringLiteral("vetra-panel"), false)->cell, 112);
}

TEST(MascotSheetsTest, TheEyesAreFoundInEveryFrameOfEverySheet) {
    for (const auto& s : MascotArt::sheets()) {
        const QImage sheet(committed(s.file));
        ASSERT_FALSE(sheet.isNull()) << qPrintable(s.file);
        const QStringList states = MascotArt::states();
        for (int r = 0; r < states.size(); ++r) {
            for (int f = 0; f < s.frames; ++f) {
                const auto e = EyeFinder::eyes(cellBytes(sheet, s.cell, f, r), s.cell, s.cell);
                ASSERT_TRUE(e) << qPrintable(s.set) << " " << qPrintable(states.at(r)) << " frame " << f;
                // Eyes sit in the upper half of the cell, one on each side.
                EXPECT_LT(e->left.x1, e->right.x0);
                EXPECT_LT(e->left.y1, s.cell * 3 / 4);
            }
        }
    }
}

TEST(MascotSheetsTest, PanelSheetsCarryThePropsWhereTheStageCutsThem) {
    const QStringList states = MascotArt::states();
    auto row = [&](const char* state) { return int(states.indexOf(QString::fromLatin1(state))); };
    // Inside a prop rectangle: some pixels of the prop, and only light pixels (nothing of
    // the dark figure).
    auto onlyProp = [](const QImage& cell, const QRect& r) {
        int opaque = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = QColor::fromRgba(cell.pixel(x, y));
                if (c.alpha() == 0) continue;
                ++opaque;
                if (c.red() + c.green() + c.blue() < 450) return false;
            }
        return opaque > 0;
    };
    for (const auto& s : MascotArt::sheets()) {
        if (!s.set.endsWith(QLatin1String("-panel"))) continue;
        ASSERT_EQ(s.cell, 112);
        const QImage sheet(committed(s.file));
        auto cell = [&](int r) { return sheet.copy(s.rest * 112, r * 112, 112, 112); };
        const QImage thinking = cell(row("thinking"));
        for (const QRect& r : {QRect(79, 20, 4, 5), QRect(82, 13, 7, 7), QRect(87, 5, 9, 9)})
            EXPECT_TRUE(onlyProp(thinking, r)) << qPrintable(s.set) << " bubble at " << r.x() << "," << r.y();
        const QImage sleepy = cell(row("sleepy"));
        for (const QRect& r : {QRect(88, 7, 8, 9), QRect(86, 16, 8, 7)})
            EXPECT_TRUE(onlyProp(sleepy, r)) << qPrintable(s.set) << " z at " << r.x() << "," << r.y();
        for (const char* state : {"working", "tool"}) {
            const QImage c = cell(row(state));
            const QColor screen = QColor::fromRgba(c.pixel(22, 76));
            EXPECT_GT(screen.alpha(), 200) << qPrintable(s.set) << state;
            // The whole middle of the screen is that one colour (no figure over it).
            for (const QPoint p : {QPoint(20, 78), QPoint(26, 72), QPoint(24, 76)})
                EXPECT_EQ(QColor::fromRgba(c.pixel(p)), screen) << qPrintable(s.set) << state << p.x() << "," << p.y();
        }
    }
}

TEST(MascotSheetsTest, TheCommittedArtIsWhatTheGeneratorDraws) {
    for (const auto& s : MascotArt::sheets()) {
        const QImage drawn = MascotArt::draw(s).convertToFormat(QImage::Format_ARGB32);
        const QImage file = QImage(committed(s.file)).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(drawn, file) << qPrintable(s.file) << ": run mascot-art Resources/Mascot";
        EXPECT_EQ(MascotArt::draw(s), MascotArt::draw(s)); // deterministic
    }
    QFile json(committed(QStringLiteral("atlas.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    EXPECT_EQ(json.readAll(), MascotArt::atlasJson());
}

// The committed sheets of one size carry the same pixel indices (only their colour tables
// differ), so the atlas holds each size's pixels once, and every set still shows its file.
TEST(MascotSheetsTest, SheetsOfOneSizeShareTheirPixelsInTheAtlas) {
    Atlas atlas(QStringLiteral(VETRA_SOURCE_ROOT "/Resources/Mascot"));
    QHash<int, const uchar*> bitsOfSize;
    for (const auto& s : MascotArt::sheets()) {
        const auto set = atlas.set(s.set, false);
        ASSERT_TRUE(set) << qPrintable(s.set);
        EXPECT_EQ(set->image.convertToFormat(QImage::Format_ARGB32),
                  QImage(committed(s.file)).convertToFormat(QImage::Format_ARGB32))
            << qPrintable(s.set);
        const uchar* bits = set->image.constBits();
        EXPECT_EQ(bitsOfSize.value(s.cell, bits), bits) << qPrintable(s.set) << ": run mascot-art Resources/Mascot";
        bitsOfSize.insert(s.cell, bits);
    }
    EXPECT_EQ(bitsOfSize.size(), 3);
}

} // namespace
} // namespace vetra
