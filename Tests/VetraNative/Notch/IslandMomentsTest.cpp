// The wing mascot in its dance rig and the moments player the island keeps beside it.
#include "IslandFixture.h"

#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Mascot/VetraMoments.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Notch/WingMascot.h"
#include "VetraNative/Theme/ThemeController.h"

using namespace vetra;

namespace {

// A mascot drawn without the atlas: framed straight in its cell.
struct FlatMascot : IslandMascot {
    LayerPtr face = Layer::create();
    LayerPtr layer() const override { return face; }
    void show(Mood, bool) override {}
};

class IslandMomentsTest : public IslandFixture {
protected:
    void SetUp() override {
        IslandFixture::SetUp();
        ASSERT_TRUE(Atlas::shared().hasSets()) << "the bundled atlas holds the pill sets";
        look = ThemeController::shared().mascot();
        ThemeController::shared().chooseMascot(MascotMode::vetra);
    }
    void TearDown() override {
        ThemeController::shared().chooseMascot(look);
        IslandFixture::TearDown();
    }
    MascotMode look = MascotMode::vetra;
};

} // namespace

TEST_F(IslandMomentsTest, ASpriteMascotRidesInTheRigStandingOnItsCell) {
    auto flat = std::make_shared<FlatMascot>();
    view->setMascot(flat);
    EXPECT_EQ(view->rig(), nullptr);
    EXPECT_EQ(view->moments(), nullptr);
    const QRectF cell = flat->face->frame();

    auto wing = std::make_shared<WingMascot>();
    view->setMascot(wing);
    ASSERT_NE(view->rig(), nullptr);
    ASSERT_NE(view->moments(), nullptr);
    EXPECT_EQ(flat->face->superlayer(), nullptr) << "the old mascot leaves the wing";
    const LayerPtr& rig = view->rig()->layer();
    EXPECT_EQ(wing->sprite()->superlayer(), rig.get());
    EXPECT_NE(rig->superlayer(), nullptr);
    EXPECT_NEAR(rig->sublayerTransform().scaleX, cell.width() / 34, 1e-9);
    EXPECT_NEAR(rig->position().x(), cell.center().x(), 1e-9);
    EXPECT_NEAR(rig->position().y(), cell.top() + 0.16 * cell.height(), 1e-9) << "the rig stands on the cell's foot";
    // The sprite, carried through the rig, covers the cell.
    const QRectF drawn = wing->sprite()->toSuperlayer().mapRect(QRectF(0, 0, 34, 34));
    const QRectF inFace = rig->toSuperlayer().mapRect(drawn);
    EXPECT_NEAR(inFace.left(), cell.left(), 1e-6);
    EXPECT_NEAR(inFace.width(), cell.width(), 1e-6);
    EXPECT_NEAR(inFace.top(), cell.top(), 1e-6);

    view->setMood(Mood::waiting);
    EXPECT_EQ(view->moments()->wanted(), Mood::waiting) << "the island's mood reaches the moments";
}

TEST_F(IslandMomentsTest, TheMomentsLiveOnlyWhileTheMascotRestsInACollapsedPill) {
    view->setMascot(std::make_shared<WingMascot>());
    VetraMoments* moments = view->moments();
    ASSERT_NE(moments, nullptr);
    struct Case {
        const char* name;
        std::function<void()> act;
        bool live;
    };
    const Case cases[] = {
        {"collapsed", [] {}, true},
        {"peek", [this] { view->to(IslandMode::peek, true); }, false},
        {"open", [this] { view->to(IslandMode::expanded, true); }, false},
        {"back home", [this] { view->to(IslandMode::collapsed, true); }, true},
        {"tucked away", [this] { view->setTucked(true, false); }, false},
        {"out again", [this] { view->setTucked(false, false); }, true},
        {"professional look",
         [this] {
             ThemeController::shared().chooseMascot(MascotMode::professional);
             view->themeChanged();
         },
         false},
    };
    for (const Case& k : cases) {
        k.act();
        EXPECT_EQ(moments->live(), k.live) << k.name;
    }
}

TEST_F(IslandMomentsTest, TheMusicBarsStepTheRigWhicheverComesFirst) {
    struct Bars : IslandMusicBars {
        LayerPtr box = Layer::create();
        std::weak_ptr<DanceRig> dancer;
        LayerPtr layer() const override { return box; }
        void setRunning(bool) override {}
        void setDancer(std::weak_ptr<DanceRig> d) override { dancer = std::move(d); }
    };
    auto early = std::make_shared<Bars>();
    view->setMusicBars(early);
    view->setMascot(std::make_shared<WingMascot>());
    EXPECT_EQ(early->dancer.lock(), view->rig());

    auto late = std::make_shared<Bars>();
    view->setMusicBars(late);
    EXPECT_EQ(late->dancer.lock(), view->rig());

    view->setMascot(std::make_shared<FlatMascot>());
    EXPECT_EQ(late->dancer.lock(), nullptr) << "a mascot drawn otherwise has no rig to step";
}

TEST_F(IslandMomentsTest, TheRigSlidesToANewPlaceOnASpringUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        auto keep = ThemeController::shared().reduceMotionSetting;
        ThemeController::shared().reduceMotionSetting = [reduced] { return reduced; };
        view = std::make_unique<IslandView>(metrics);
        view->setWidth(PillWidth::compact);
        view->setMascot(std::make_shared<WingMascot>());
        land();
        const LayerPtr& rig = view->rig()->layer();
        const QPointF before = rig->position();
        EXPECT_EQ(rig->animation(QStringLiteral("slide")), nullptr) << "placing it the first time does not slide";

        // The faces move to the left, so the mascot crosses to the right wing.
        PillPlacement placement = PillPlacement::standard();
        placement.faces = PillPlacement::Side::left;
        view->setPlacement(placement);
        const QPointF after = rig->position();
        EXPECT_GT(after.x(), before.x() + 50);
        const auto slide = rig->animation(QStringLiteral("slide"));
        if (reduced) {
            EXPECT_EQ(slide, nullptr);
        } else {
            ASSERT_NE(slide, nullptr);
            // Just after it starts it still shows near the old place, and it lands on the new one.
            step(0.001);
            EXPECT_NEAR(std::get<QPointF>(rig->presentationValue(QStringLiteral("position"))).x(), before.x(), 2);
            step(2); // a spring of this stiffness settles well within two seconds
            EXPECT_EQ(std::get<QPointF>(rig->presentationValue(QStringLiteral("position"))), after);
        }
        ThemeController::shared().reduceMotionSetting = keep;
    }
}
