#include "IslandFixture.h"

#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Theme/ThemeController.h"

namespace vetra {
namespace {

class IslandPetsTest : public IslandFixture {
protected:
    static LiveSession session(const QString& id, LiveActivity activity = LiveActivity::thinking,
                               const QString& color = SessionColors::all()[0]) {
        LiveSession s;
        s.id = id;
        s.activity = activity;
        s.color = color;
        return s;
    }
    static QList<LiveSession> busy(int count) {
        QList<LiveSession> list;
        for (int i = 0; i < count; ++i)
            list << session(QString(QChar('A' + i)));
        return list;
    }
    void remake(const NotchMetrics& m) {
        metrics = m;
        NotchLayout::fit(metrics);
        view = std::make_unique<IslandView>(metrics);
    }
    // Lets every pet animation run out.
    void settle() {
        for (int i = 0; i < 90; ++i)
            step(1.0 / 60);
    }
    PillSlots wingSlots() const {
        return NotchLayout::wideSlots(metrics, view->geometry().width, 60, view->placement(), false, false, false, 0);
    }
};

TEST_F(IslandPetsTest, WideWingShowsWaitingSessionsFirstUpToItsSlotsWithACountOfTheRest) {
    const NotchMetrics notch{true, 180, 32, 1512};
    const NotchMetrics flat{false, 0, 24, 1440};
    struct Case {
        const char* name;
        NotchMetrics metrics;
        QList<LiveSession> sessions;
        QStringList order;
        QStringList rank;
        QString more; // empty: no label
    } cases[] = {
        {"two fit beside a notch", notch, busy(2), {"A", "B"}, {"A", "B"}, ""},
        {"three beside a notch leave one and +2", notch, busy(3), {"A"}, {"A", "B", "C"}, "+2"},
        {"six are cut to five candidates", notch, busy(6), {"A"}, {"A", "B", "C", "D", "E"}, "+4"},
        {"four without a notch", flat, busy(4), {"A", "B"}, {"A", "B", "C", "D"}, "+2"},
        {"the waiting one takes the only slot",
         notch,
         {session("A"), session("B", LiveActivity::tool), session("C", LiveActivity::waiting)},
         {"C"},
         {"C", "A", "B"},
         "+2"},
        {"quiet sessions get no pet",
         flat,
         {session("A", LiveActivity::idle), session("B"), session("C", LiveActivity::finished)},
         {"B"},
         {"B"},
         ""},
        {"none busy", flat, {session("A", LiveActivity::asleep)}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remake(c.metrics);
        view->setSessions(c.sessions);
        EXPECT_EQ(view->faces().order(), c.order);
        EXPECT_EQ(view->faces().rank(), c.rank);
        EXPECT_EQ(view->faces().more(), c.rank.size() - c.order.size());
        EXPECT_EQ(view->faces().pets().size(), c.order.size());
        EXPECT_EQ(view->faces().moreLabel()->opacity(), c.more.isEmpty() ? 0 : 1);
        if (!c.more.isEmpty()) {
            EXPECT_EQ(view->faces().moreLabel()->string(), c.more);
        }

        // The row (pets, then the label at the outer end) is centred in the faces zone.
        const double g = IslandFaces::petSize(), grow = 0.075 * g;
        const int n = int(c.order.size());
        const double L = c.more.isEmpty() ? 0 : view->faces().moreLabel()->frame().width();
        const double W = n * g + std::max(n - 1, 0) * 4 + (L > 0 ? L + 4 : 0);
        const double left = wingSlots().facesLeft(W);
        for (int i = 0; i < n; ++i) {
            const LayerPtr pet = view->faces().pets().value(c.order[i]);
            ASSERT_TRUE(pet) << "pet " << i;
            const QRectF f = pet->frame();
            EXPECT_NEAR(f.left() + grow, left + i * (g + 4), 0.5) << "pet " << i;
            EXPECT_NEAR(f.width(), g * 1.15, 1e-9);
            EXPECT_NEAR(f.center().y(), view->geometry().height - NotchLayout::pillHeight() / 2, 0.5);
        }
        if (L > 0) {
            EXPECT_NEAR(view->faces().moreLabel()->frame().left(), left + n * (g + 4), 1e-9);
        }
    }
}

TEST_F(IslandPetsTest, FacesOnTheLeftPutTheLabelOutermost) {
    PillPlacement placement = PillPlacement::standard();
    placement.faces = PillPlacement::Side::left;
    view->setPlacement(placement);
    view->setSessions(busy(4));
    ASSERT_EQ(view->faces().order(), (QStringList{"A", "B"}));
    const QRectF label = view->faces().moreLabel()->frame();
    const QRectF first = view->faces().pets().value("A")->frame(), second = view->faces().pets().value("B")->frame();
    EXPECT_LT(label.right(), first.left());
    EXPECT_LT(first.right(), second.left());
}

TEST_F(IslandPetsTest, EachSessionShowsItsColoursFaceInItsMood) {
    struct Case {
        LiveActivity activity;
        std::optional<QString> tool;
        Mood mood;
    } cases[] = {
        {LiveActivity::idle, {}, Mood::sleepy},         {LiveActivity::asleep, {}, Mood::sleepy},
        {LiveActivity::thinking, {}, Mood::thinking},   {LiveActivity::tool, {}, Mood::working},
        {LiveActivity::tool, "Edit", Mood::working},    {LiveActivity::tool, "NotebookEdit", Mood::working},
        {LiveActivity::tool, "Bash", Mood::tool},       {LiveActivity::waiting, {}, Mood::waiting},
        {LiveActivity::finished, {}, Mood::done},
    };
    for (const Case& c : cases) {
        LiveSession s = session("s", c.activity);
        s.tool = c.tool;
        EXPECT_EQ(IslandFaces::petMood(s), c.mood) << rawValue(c.activity).toStdString() << " " << c.tool.value_or("").toStdString();
    }

    view->setSessions({session("a", LiveActivity::tool, "#7FD6A8")});
    auto face = std::dynamic_pointer_cast<MascotLayer>(view->faces().pets().value("a"));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->setName(), "sibling-mint-pill");
    EXPECT_EQ(face->name(), "a");
    EXPECT_EQ(face->superlayer(), view->stage().petsLayer().get());
}

TEST_F(IslandPetsTest, PetsArriveOnceAreRestyledInPlaceAndLeaveWhenTheirFadeEnds) {
    view->setSessions({session("a")});
    const LayerPtr pet = view->faces().pets().value("a");
    ASSERT_TRUE(pet);
    EXPECT_TRUE(pet->animation("arrive"));
    EXPECT_TRUE(pet->animation("enter"));
    settle();

    // A new colour keeps the layer and adds no entry.
    view->setSessions({session("a", LiveActivity::waiting, "#7FD6A8")});
    EXPECT_EQ(view->faces().pets().value("a"), pet);
    EXPECT_FALSE(pet->animation("arrive"));
    EXPECT_EQ(std::dynamic_pointer_cast<MascotLayer>(pet)->setName(), "sibling-mint-pill");
    EXPECT_EQ(std::dynamic_pointer_cast<MascotLayer>(pet)->mood(), Mood::waiting);

    // Gone from the list: it fades out for 0.26 s, then leaves the tree.
    view->setSessions({});
    EXPECT_TRUE(view->faces().pets().isEmpty());
    EXPECT_TRUE(pet->animation("leave"));
    EXPECT_EQ(pet->superlayer(), view->stage().petsLayer().get());
    step(0.2);
    EXPECT_EQ(pet->superlayer(), view->stage().petsLayer().get());
    settle();
    EXPECT_EQ(pet->superlayer(), nullptr);
}

TEST_F(IslandPetsTest, UnderReducedMotionAPetOnlyFadesIn) {
    auto& theme = ThemeController::shared();
    const auto kept = theme.reduceMotionSetting;
    theme.reduceMotionSetting = [] { return true; };
    const bool reduced = theme.reduceMotion();
    view->setSessions({session("a")});
    theme.reduceMotionSetting = kept;
    if (!reduced) GTEST_SKIP() << "the desktop's own switch decides here";
    const LayerPtr pet = view->faces().pets().value("a");
    ASSERT_TRUE(pet);
    EXPECT_TRUE(pet->animation("arrive"));
    EXPECT_FALSE(pet->animation("enter"));
}

TEST_F(IslandPetsTest, TheClockHasTheWideWingOnlyWhileNoPetShows) {
    view->setClock(QStringLiteral("9:41"));
    EXPECT_TRUE(view->pillClockLaidOut());
    EXPECT_EQ(view->clock().layer()->opacity(), 1);
    view->setSessions(busy(1));
    EXPECT_FALSE(view->pillClockLaidOut());
    EXPECT_EQ(view->clock().layer()->opacity(), 0);
    EXPECT_TRUE(view->clock().layer()->animation("fade"));
    view->setSessions({});
    EXPECT_EQ(view->clock().layer()->opacity(), 1);
}

TEST_F(IslandPetsTest, CappedPillHugsItsOuterEndWithTheFacesTheFitKeeps) {
    view->setWidth(PillWidth::compact);
    view->setSessions({session("A"), session("B", LiveActivity::waiting), session("C")});
    EXPECT_EQ(view->faces().rank(), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(view->faces().order(), (QStringList{"A", "B", "C"})) << "the capped pill keeps every candidate";
    const PillFit& fit = view->fit();
    ASSERT_TRUE(fit.agents);
    ASSERT_GE(fit.faces, 1);
    int shown = 0;
    double right = 0;
    for (const QString& id : view->faces().order()) {
        const LayerPtr pet = view->faces().pets().value(id);
        const bool kept = view->faces().rank().mid(0, fit.faces).contains(id);
        EXPECT_EQ(pet->hidden(), !kept) << id.toStdString();
        if (kept) ++shown, right = std::max(right, pet->frame().right());
    }
    EXPECT_EQ(shown, fit.faces);
    const double e = NotchLayout::endInset(view->geometry().pill.height);
    if (fit.more == 0 && *fit.agents == PillPlacement::Side::right) {
        EXPECT_NEAR(right - 0.075 * IslandFaces::petSize(), view->geometry().pill.right - e, 0.5);
    }
}

TEST_F(IslandPetsTest, FacesAreDrawnInTheWing) {
    ASSERT_TRUE(Atlas::shared().hasSets()) << "the bundled atlas holds the pill sets";
    view->setSessions({session("a", LiveActivity::thinking, SessionColors::all()[1]), session("b")});
    settle();
    const QImage shot = view->renderToImage(2);
    auto inked = [&](const QRectF& frame) {
        int count = 0;
        for (double x = frame.left(); x < frame.right(); x += 0.5)
            for (double y = frame.top(); y < frame.bottom(); y += 0.5)
                if (pixel(shot, x, view->height() - y).lightness() > 60) ++count;
        return count;
    };
    for (const QString& id : {QStringLiteral("a"), QStringLiteral("b")}) {
        const QRectF f = view->faces().pets().value(id)->frame();
        EXPECT_GT(inked(f), 20) << id.toStdString() << " shows a face";
    }
    // Between the faces and outside the row the pill stays black.
    const QRectF a = view->faces().pets().value("a")->frame(), b = view->faces().pets().value("b")->frame();
    EXPECT_LT(a.right(), b.left() + 1);
    const QRectF beyond(b.right() + 6, b.top(), 6, b.height());
    EXPECT_EQ(inked(beyond), 0);
}

} // namespace
} // namespace vetra
