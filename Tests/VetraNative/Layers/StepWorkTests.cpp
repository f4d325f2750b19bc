// The work a paced loop's step costs the engine: a layer's look at one media time is worked out
// once, whether the frame clock, the damage or the paint asks for it, and kept until the
// layer's model, its animations or the timing above it change.
#include "LayerTestSupport.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/MediaTimingFunction.h"

#include "Support/EventLoop.h"

#include <cmath>
#include <functional>
#include <limits>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QWindow>

namespace vetra::test {
namespace {

using vetra::test::waitFor;

// An animation that counts how often a look is worked out with it.
template <typename Base> class Counted : public Base {
public:
    template <typename... Args>
    explicit Counted(std::shared_ptr<int> count, Args&&... args)
        : Base(std::forward<Args>(args)...), count_(std::move(count)) {}
    std::shared_ptr<Animation> clone() const override { return std::make_shared<Counted>(*this); }
    void apply(LayerProperties& p, double parentTime, double inherited = 0) const override {
        ++*count_;
        Base::apply(p, parentTime, inherited);
    }

private:
    std::shared_ptr<int> count_;
};

// A mascot's breath: across and upward, there and back each second, counting the looks worked out.
std::vector<std::pair<QString, Counted<BasicAnimation>>> breaths(const std::shared_ptr<int>& looks) {
    std::vector<std::pair<QString, Counted<BasicAnimation>>> out;
    for (const auto& [path, to] : {std::pair{"transform.scale.x", 0.993}, std::pair{"transform.scale.y", 1.02}}) {
        Counted<BasicAnimation> breath(looks, QString::fromLatin1(path), LayerValue(1.0), LayerValue(to), 1.0);
        breath.autoreverses = true;
        breath.repeatCount = Animation::repeatForever;
        breath.timingFunction = MediaTimingFunction::easeInEaseOut();
        out.emplace_back(QString::fromLatin1(path), breath);
    }
    return out;
}

// A mascot's stage: a figure that breathes on a stand that tilts, three bubbles beside it that
// pulse out of step, drawn ten times a second.
class PacedStageTest : public LayerTest {
protected:
    LayerHost host;
    LayerPtr root = Layer::create(), lift = Layer::create(), tilt = Layer::create(), figure = Layer::create();
    std::array<LayerPtr, 3> props{Layer::create(), Layer::create(), Layer::create()};
    std::shared_ptr<int> looks = std::make_shared<int>(0);
    int animations = 0;

    void SetUp() override {
        LayerTest::SetUp();
        host.resize(120, 120);
        host.setLoopRate(10);
        host.setRootLayer(root);
        lift->setFrame({0, 0, 120, 120});
        tilt->setFrame({20, 10, 80, 80});
        figure->setFrame({10, 0, 60, 60});
        figure->setBackgroundColor(QColor(220, 120, 60));
        figure->setCornerRadius(12);
        auto face = Layer::create();
        face->setFrame({20, 30, 20, 8});
        face->setBackgroundColor(Qt::black);
        figure->addSublayer(face);
        root->addSublayer(lift);
        lift->addSublayer(tilt);
        tilt->addSublayer(figure);
        for (std::size_t i = 0; i < props.size(); ++i) {
            props[i]->setFrame({86.0, 70.0 + 14 * double(i), 10, 10});
            props[i]->setBackgroundColor(Qt::white);
            props[i]->setCornerRadius(5);
            lift->addSublayer(props[i]);
        }
        host.show();
        ASSERT_TRUE(waitFor([this] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        host.repaint();
        ASSERT_TRUE(host.hasPainted());
        const auto ease = MediaTimingFunction::easeInEaseOut();
        for (const auto& [path, breath] : breaths(looks))
            add(figure, breath, path);
        Counted<KeyframeAnimation> rock(looks, QStringLiteral("transform.rotation.z"));
        rock.values = {LayerValue(0.0), LayerValue(0.05), LayerValue(-0.035), LayerValue(0.0)};
        rock.keyTimes = {0, 0.3, 0.7, 1};
        rock.timingFunctions = {ease, ease, ease};
        rock.duration = 6.4;
        rock.repeatCount = Animation::repeatForever;
        add(tilt, rock, QStringLiteral("tilt"));
        for (std::size_t i = 0; i < props.size(); ++i) {
            Counted<KeyframeAnimation> pulse(looks, QStringLiteral("opacity"));
            pulse.values = {LayerValue(0.35), LayerValue(1.0), LayerValue(0.35)};
            pulse.duration = 1.8;
            pulse.timeOffset = 0.28 * double(i);
            pulse.repeatCount = Animation::repeatForever;
            add(props[i], pulse, QStringLiteral("pulse"));
        }
    }
    void add(const LayerPtr& layer, const Animation& animation, const QString& key) {
        layer->addAnimation(animation, key);
        ++animations;
    }
};

// However the clock is woken, each step of the loop works out each animated layer's look at
// about the two moments it needs (the step it draws and the next one it looks ahead to),
// not once for every question the tick, the damage and the paint ask.
TEST_F(PacedStageTest, EachStepWorksOutEachLookOnce) {
    struct Case {
        const char* name;
        // How far the clock moves to its next frame: other trees may wake it every frame.
        std::function<double()> next;
        // Looks worked out per animation and step drawn.
        double most;
    };
    auto& clock = FrameClock::shared();
    const Case cases[] = {
        {"asleep between its steps", [&] { return clock.isScheduled() ? clock.scheduledIn() : 1.0 / 60; }, 3},
        {"woken at every frame by another tree", [] { return 1.0 / 60; }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The repaint a frame asks for comes a moment after it, as it does in the event loop.
        const auto frame = [&] {
            step(c.next());
            now += 0.002;
            QCoreApplication::processEvents();
        };
        for (int i = 0; i < 30; ++i)
            frame();
        const int draws = host.treeDraws(), before = *looks;
        const double from = now;
        while (now < from + 4)
            frame();
        const int drawn = host.treeDraws() - draws;
        // Four seconds at ten steps a second: the stage still moves at most of them.
        EXPECT_GE(drawn, 30);
        EXPECT_LE(drawn, 41);
        const double perStep = double(*looks - before) / animations / std::max(drawn, 1);
        EXPECT_LE(perStep, c.most) << *looks - before << " looks over " << drawn << " steps";
    }
}

// A host that notes each picture it paints: the media time it shows and where.
class NotingHost : public LayerHost {
public:
    struct Picture {
        double at;
        QRegion where;
        bool operator==(const Picture&) const = default;
    };
    std::vector<Picture> pictures;

protected:
    void paintEvent(QPaintEvent* event) override {
        LayerHost::paintEvent(event);
        pictures.push_back({paintedAt(), event->region()});
    }
};

// A settled agent's card: its mascot breathes a fraction of a pixel a step, and the dot of
// its chip sends out a ring that grows and fades over most of its period. Both hosts take ten
// pictures a second on the shared grid, and the clock sleeps between its wakes.
struct SettledCard {
    NotingHost stage, halo;
    LayerPtr figure = Layer::create(), ring = Layer::create();
    std::shared_ptr<int> looks;
    int animations = 0;

    explicit SettledCard(std::shared_ptr<int> count) : looks(std::move(count)) {
        for (NotingHost* host : {&stage, &halo}) {
            host->setLoopRate(10);
            host->setRootLayer(Layer::create());
        }
        stage.resize(60, 60);
        halo.resize(16, 16);
        halo.setLoopPeriod(1.4);
        figure->setFrame({4, 4, 52, 52});
        figure->setAnchorPoint({0.5, 0.08});
        figure->setBackgroundColor(QColor(220, 120, 60));
        figure->setCornerRadius(10);
        stage.rootLayer()->addSublayer(figure);
        ring->setFrame({5, 5, 6, 6});
        ring->setCornerRadius(3);
        ring->setBorderWidth(1.5);
        ring->setBorderColor(QColor(40, 160, 90));
        ring->setOpacity(0);
        halo.rootLayer()->addSublayer(ring);
    }
    bool shown() {
        for (NotingHost* host : {&stage, &halo}) {
            host->show();
            if (!waitFor([host] { return host->windowHandle() && host->windowHandle()->isExposed(); })) return false;
            host->repaint();
        }
        return stage.hasPainted() && halo.hasPainted();
    }
    void animate(bool pulsing) {
        for (const auto& [path, breath] : breaths(looks)) {
            figure->addAnimation(breath, path);
            ++animations;
        }
        if (!pulsing) return;
        auto grow = std::make_shared<BasicAnimation>(QStringLiteral("transform.scale"), 1.0, 2.2, 1.4);
        auto fade = std::make_shared<KeyframeAnimation>(QStringLiteral("opacity"));
        fade->values = {LayerValue(0.7), LayerValue(0.0)};
        fade->duration = 1.4;
        Counted<AnimationGroup> pulse(looks);
        pulse.animations = {grow, fade};
        pulse.duration = 1.4;
        pulse.repeatCount = Animation::repeatForever;
        pulse.timingFunction = MediaTimingFunction::easeOut();
        ring->addAnimation(pulse, QStringLiteral("pulse"));
        ++animations;
    }
};

// The looks a paced loop keeps between wakes change neither the pictures nor when they are
// drawn: the same card on the same clock wakes it at the same moments and paints the same
// moments over the same places with them as without, through a change of its model, of the timing above it and of its rate,
// whether the stage alone sets when the clock wakes or the ring wakes it at every step. Woken
// at every step, a wake then works out about one look per loop besides the one at its own
// moment, not three.
TEST_F(LayerTest, ASettledCardDrawsTheSameMomentsWithFewerLooksAWake) {
    struct Run {
        std::vector<NotingHost::Picture> stage, halo;
        std::vector<double> wakes;
        double looksPerWake = 0;
        double drawnPerWake = 0;
    };
    const auto run = [&](bool keep, bool pulsing) {
        Layer::setKeepsStepLooks(keep);
        now = 1000.0;
        // A wake an earlier case left booked (for layers gone since) would set this run's
        // first step: a tick with nothing to move books none.
        FrameClock::shared().tick();
        auto looks = std::make_shared<int>(0);
        SettledCard card(looks);
        Run result;
        if (!card.shown()) {
            ADD_FAILURE() << "the card's hosts were not shown";
            return result;
        }
        card.animate(pulsing);
        auto& clock = FrameClock::shared();
        int wakes = 0;
        const auto sleepThrough = [&](double seconds) {
            const double until = now + seconds;
            while (now < until) {
                step(clock.isScheduled() ? clock.scheduledIn() : 1.0 / 60);
                ++wakes;
                result.wakes.push_back(now);
                // The repaint a frame asks for comes a moment after it, as in the event loop;
                // only the clock's steps here wake it (its own timers run on real time).
                now += 0.002;
                QCoreApplication::sendPostedEvents();
            }
        };
        sleepThrough(3);
        const int before = *looks, wakesBefore = wakes;
        const quint64 drawnBefore = Layer::drawnRectsWorkedOut();
        sleepThrough(6);
        result.looksPerWake = double(*looks - before) / card.animations / std::max(wakes - wakesBefore, 1);
        result.drawnPerWake = double(Layer::drawnRectsWorkedOut() - drawnBefore) / std::max(wakes - wakesBefore, 1);
        card.figure->setBounds({0, 0, 48, 50});
        sleepThrough(1.5);
        card.stage.rootLayer()->setTimeOffset(0.5);
        sleepThrough(1.5);
        card.stage.setLoopRate(5);
        card.halo.setLoopRate(5);
        sleepThrough(2);
        result.stage = card.stage.pictures;
        result.halo = card.halo.pictures;
        return result;
    };
    for (const bool pulsing : {false, true}) {
        SCOPED_TRACE(pulsing ? "beside a pulsing ring" : "the stage alone");
        const Run afresh = run(false, pulsing), kept = run(true, pulsing);
        Layer::setKeepsStepLooks(true);
        // The stage moves by what shows on some of the steps only; the ring at each.
        EXPECT_GE(afresh.stage.size(), 20u);
        EXPECT_GE(afresh.halo.size(), pulsing ? 100u : 1u);
        EXPECT_TRUE(kept.stage == afresh.stage)
            << kept.stage.size() << " pictures of the stage against " << afresh.stage.size();
        EXPECT_TRUE(kept.halo == afresh.halo)
            << kept.halo.size() << " pictures of the ring against " << afresh.halo.size();
        EXPECT_TRUE(kept.wakes == afresh.wakes) << kept.wakes.size() << " wakes against " << afresh.wakes.size();
        // Alone, the stage wakes the clock only for the steps it draws, each from a new look.
        if (pulsing) {
            EXPECT_LE(kept.looksPerWake, 2.3) << "worked out afresh: " << afresh.looksPerWake;
        }
        // The place of the host's last picture is the one the wake before worked out: the
        // stage's is, half its places; the ring's picture shows its step's start, not the wake.
        EXPECT_GT(afresh.drawnPerWake, 0);
        EXPECT_LE(kept.drawnPerWake, (pulsing ? 0.9 : 0.6) * afresh.drawnPerWake)
            << kept.drawnPerWake << " places a wake against " << afresh.drawnPerWake;
    }
}

// A stage woken for another tree's step, which it will not change before, works out only its
// look at that moment (is it due?), not where it changes next: the clock wakes by then anyway.
TEST_F(LayerTest, AStageThatChangesNoSoonerThanTheClocksWakeLooksNoFurtherAhead) {
    auto looks = std::make_shared<int>(0);
    SettledCard card(looks);
    ASSERT_TRUE(card.shown());
    card.animate(false);
    auto& clock = FrameClock::shared();
    for (int i = 0; i < 20; ++i) {
        step(clock.isScheduled() ? clock.scheduledIn() : 1.0 / 60);
        now += 0.002;
        QCoreApplication::sendPostedEvents();
    }
    // Two moments of steps not asked for yet, each just after its step begins.
    const double period = 0.1;
    const auto wake = [&](double known) {
        now = (std::floor(now / period) + 1) * period + 0.003;
        const int before = *looks;
        double next = known;
        card.figure->advanceAnimations(now, &next);
        EXPECT_GE(next, std::min(known, now + period));
        return (*looks - before) / card.animations;
    };
    EXPECT_GE(wake(std::numeric_limits<double>::infinity()), 2) << "nothing known: it looks ahead";
    EXPECT_EQ(wake((std::floor(now / period) + 2) * period), 1);
}

// A kept look never outlives what it was worked out from.
TEST_F(LayerTest, AKeptLookGoesWithAnyChangeOfWhatItCameFrom) {
    // The slide's place at a time of the layer's since it was added: from 0 to 10 over two
    // seconds, the model's 0 outside them.
    const auto slide = [](double in) { return QPointF(in >= 0 && in <= 2 ? in * 5 : 0, 0); };
    struct Case {
        const char* name;
        std::function<void(const LayerPtr& parent, const LayerPtr& layer, const LayerPtr& other)> change;
        // Where the layer shows after the change, at a time of its own since the slide began.
        std::function<QPointF(double local)> shows;
    };
    const Case cases[] = {
        {"a model value", [](auto&, auto& l, auto&) { l->setPosition({7, 9}); },
         [&](double t) { return QPointF(slide(t).x(), 9); }},
        {"a value by key path", [](auto&, auto& l, auto&) { l->setValue("position.y", LayerValue(9.0)); },
         [&](double t) { return QPointF(slide(t).x(), 9); }},
        {"another animation under the same key",
         [](auto&, auto& l, auto&) { l->addAnimation(BasicAnimation("position.x", 40.0, 50.0, 2.0), "slide"); },
         [](double) { return QPointF(40, 0); }},
        {"its animation removed", [](auto&, auto& l, auto&) { l->removeAnimation("slide"); },
         [](double) { return QPointF(0, 0); }},
        {"every animation removed", [](auto&, auto& l, auto&) { l->removeAllAnimations(); },
         [](double) { return QPointF(0, 0); }},
        {"the parent's speed", [](auto& p, auto&, auto&) { p->setSpeed(0.5); }, slide},
        {"the parent's time offset", [](auto& p, auto&, auto&) { p->setTimeOffset(0.8); }, slide},
        {"the parent's begin time", [](auto& p, auto&, auto&) { p->setLayerBeginTime(0.25); }, slide},
        {"moved under a layer of another time", [](auto&, auto& l, auto& o) { o->addSublayer(l); }, slide},
        {"taken out of its tree", [](auto&, auto& l, auto&) { l->removeFromSuperlayer(); }, slide},
        {"made the mask of a layer of another time", [](auto&, auto& l, auto& o) { o->setMask(l); }, slide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = Layer::create(), layer = Layer::create(), other = Layer::create();
        parent->setTimeOffset(0.3);
        other->setTimeOffset(0.7);
        parent->addSublayer(layer);
        const double began = layer->currentTime();
        layer->addAnimation(BasicAnimation("position.x", 0.0, 10.0, 2.0), "slide");
        now += 0.5;
        const double at = now;
        const QPointF kept = layer->presentation(at).position;
        ASSERT_EQ(kept, QPointF(2.5, 0));
        c.change(parent, layer, other);
        const QPointF shown = layer->presentation(at).position, expected = c.shows(layer->localTime(at) - began);
        EXPECT_DOUBLE_EQ(shown.x(), expected.x());
        EXPECT_DOUBLE_EQ(shown.y(), expected.y());
        EXPECT_NE(layer->presentation(at).position, kept) << "the case changes nothing";
    }
}

} // namespace
} // namespace vetra::test
