#include "VetraCore/Shelf/ClipPickerModel.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

struct PickerRig {
    ClipHistory history{[] { return 0.0; }};
    ClipPickerModel model{history, [](const std::optional<QString>& app) -> std::optional<QString> {
                              if (app == QStringLiteral("org.gnome.TextEditor")) return QStringLiteral("Text Editor");
                              return std::nullopt;
                          }};
    // Recorded oldest first, so entries() lists them newest first.
    void texts(int n) {
        for (int i = n - 1; i >= 0; --i) history.record(QStringLiteral("t%1").arg(i), {}, std::nullopt, {}, std::nullopt);
    }
    QStringList shown(const QList<ClipEntry>& list) {
        QStringList out;
        for (const ClipEntry& e : list) out << e.label();
        return out;
    }
};

} // namespace

TEST(ClipPickerModel, FiltersByTextFileNameAndProgram) {
    PickerRig rig;
    rig.history.record(std::nullopt, {QUrl::fromLocalFile(QStringLiteral("/d/Q3 roadmap.PDF"))}, std::nullopt, {},
                       std::nullopt);
    rig.history.record(std::nullopt, {}, QByteArray("png"), {}, std::nullopt);
    rig.history.record(QStringLiteral("un café"), {}, std::nullopt, {}, QStringLiteral("org.gnome.TextEditor"));
    struct Case {
        QString query;
        QStringList labels;
    };
    const QList<Case> cases{{QStringLiteral("   "), {"un café", "Image", "Q3 roadmap.PDF"}},
                            {QStringLiteral("pdf"), {"Q3 roadmap.PDF"}},
                            {QStringLiteral("image"), {"Image"}},
                            {QStringLiteral("cafe"), {}},
                            {QStringLiteral("CAFÉ"), {"un café"}},
                            {QStringLiteral("editor"), {"un café"}}};
    for (const Case& c : cases) {
        rig.model.setQuery(c.query);
        EXPECT_EQ(rig.shown(rig.model.entries()), c.labels) << c.query.toStdString();
    }
}

TEST(ClipPickerModel, MovingScrollsTheWindowByOneRowAndStopsAtTheEnds) {
    PickerRig rig;
    rig.texts(12);
    for (int i = 0; i < 8; ++i) rig.model.move(1);
    EXPECT_EQ(rig.model.selected, 8);
    EXPECT_EQ(rig.model.top, 0);
    rig.model.move(1);
    EXPECT_EQ(rig.model.selected, 9);
    EXPECT_EQ(rig.model.top, 1);
    EXPECT_EQ(rig.model.window().size(), 9);
    EXPECT_EQ(rig.model.window().first().text, QStringLiteral("t1"));
    for (int i = 0; i < 9; ++i) rig.model.move(-1);
    EXPECT_EQ(rig.model.selected, 0);
    EXPECT_EQ(rig.model.top, 0);
    rig.model.move(-1);
    EXPECT_EQ(rig.model.selected, 0);
    for (int i = 0; i < 20; ++i) rig.model.move(1);
    EXPECT_EQ(rig.model.selected, 11);
    EXPECT_EQ(rig.model.current()->text, QStringLiteral("t11"));
}

TEST(ClipPickerModel, RowsCountFromTheTopOfTheWindow) {
    PickerRig rig;
    rig.texts(12);
    rig.model.top = 2;
    EXPECT_EQ(rig.model.row(3)->text, QStringLiteral("t4"));
    EXPECT_FALSE(rig.model.row(10));
    EXPECT_FALSE(rig.model.row(0));
    rig.model.top = 10;
    EXPECT_FALSE(rig.model.row(3));
}

TEST(ClipPickerModel, SelectIgnoresFilteredIdsAndQueriesGoBackToTheTop) {
    PickerRig rig;
    rig.texts(3);
    const QString hidden = rig.history.entries()[2].id;
    rig.model.move(1);
    rig.model.setQuery(QStringLiteral("t1"));
    EXPECT_EQ(rig.model.selected, 0);
    EXPECT_EQ(rig.model.top, 0);
    rig.model.select(hidden);
    EXPECT_EQ(rig.model.selected, 0);
    rig.model.setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(rig.model.selected, 0);
    EXPECT_FALSE(rig.model.current());
    rig.model.move(1);
    EXPECT_EQ(rig.model.selected, 0);
    rig.model.copied = QStringLiteral("x");
    rig.model.shown = true;
    rig.model.reset();
    EXPECT_TRUE(rig.model.query.isEmpty());
    EXPECT_FALSE(rig.model.copied);
    EXPECT_FALSE(rig.model.shown);
}
