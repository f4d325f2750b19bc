#include "TileChromeFixture.h"

#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/StillCanvas.h"
#include "VetraNative/Panel/Tiles/TileGlowView.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitIcons.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Panel/Tiles/TileMatchRow.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include "Support/EventLoop.h"

using namespace vetra;
using namespace vetra::testing;

namespace {

QImage render(QWidget& w) {
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor at(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }

bool near(const QColor& a, const QColor& b, int tol = 6) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// Paints itself red without claiming to be opaque, as tiles do, so the ground is drawn under it.
class RedBlock : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

TEST(TileFrame, GroundIsTheToneAndANightTileIsDark) {
    Tiles tiles({{"a", 300}});
    ThemeController::shared().choose(ThemePref::light);
    for (bool night : {false, true}) {
        tiles.tile("a")->night_ = night;
        TileFrame frame(*tiles.tile("a"), tiles.ctx, 200, nullptr);
        const QImage image = render(frame);
        const ThemeName scheme = night ? ThemeName::dark : ThemeName::light;
        // Below the body text, clear of the corners: the tone, with the og dark wash on top
        // at night (which only darkens).
        const QColor ground = at(image, 150, 185);
        const QColor tone = TokenStyle::resolved(QStringLiteral("tone-sky"), scheme);
        if (night) {
            EXPECT_LE(ground.lightness(), tone.lightness() + 2) << ground.name().toStdString();
        } else {
            EXPECT_TRUE(near(ground, tone)) << ground.name().toStdString() << " " << tone.name().toStdString();
        }
        EXPECT_EQ(at(image, 0.5, 0.5).alpha(), 0) << "the corner is rounded off";
        ASSERT_NE(frame.head(), nullptr);
        EXPECT_EQ(frame.accessibleName(), "Title a");
    }
}

TEST(TileFrame, AMonochromeSkinShowsTheWholeCardInGrey) {
    Tiles tiles({{"a", 300}});
    ThemeController::shared().choose(ThemePref::light);
    for (Skin skin : {Skin::og, Skin::eink}) {
        Theme::setSkin(skin);
        QWidget row;
        row.resize(340, 240);
        auto* frame = new TileFrame(*tiles.tile("a"), tiles.ctx, 200, nullptr, &row);
        frame->move(20, 20);
        row.show();
        QApplication::processEvents();
        const QImage image = render(row);
        const QColor ground = at(image, 20 + 150, 20 + 185);
        const QColor glyph = at(image, 20 + 18 + 12, 20 + 18 + 12);
        const auto isGrey = [](const QColor& c) {
            return std::abs(c.red() - c.green()) <= 2 && std::abs(c.green() - c.blue()) <= 2;
        };
        const bool mono = spec(skin).monochrome;
        EXPECT_EQ(isGrey(ground) && isGrey(glyph), mono)
            << rawValue(skin).toStdString() << " " << ground.name().toStdString() << " " << glyph.name().toStdString();
        EXPECT_GT(ground.alpha(), 200);
    }
    Theme::setSkin(Skin::og);
}

TEST(TileFrame, HoverLiftsOnlyWhileThePanelIsOpen) {
    Tiles tiles({{"a", 300}});
    QWidget row;
    row.resize(400, 300);
    auto* frame = new TileFrame(*tiles.tile("a"), tiles.ctx, 200, nullptr, &row);
    frame->setRestPosition(QPoint(16, 4));
    row.show();
    tiles.ctx.setPanelOpen(false);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(frame, &enter);
    EXPECT_FALSE(frame->hover());
    tiles.ctx.setPanelOpen(true);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(frame->hover());
    EXPECT_TRUE(vetra::test::waitFor([&] { return frame->y() == 2; }, 2000));
    tiles.ctx.setPanelOpen(false);
    EXPECT_FALSE(frame->hover());
}

TEST(TileFrame, MetaDigitsRollWhenTheTilesMetaChangesExceptInAStillSkin) {
    Tiles tiles({{"a", 300}});
    ThemeController::shared().choose(ThemePref::light);
    ManualTime time;
    for (Skin skin : {Skin::og, Skin::eink}) {
        Theme::setSkin(skin);
        tiles.tile("a")->meta_ = QStringLiteral("12 left");
        QWidget row;
        row.resize(340, 240);
        auto* frame = new TileFrame(*tiles.tile("a"), tiles.ctx, 200, nullptr, &row);
        QLabel* body = qobject_cast<QLabel*>(frame->body());
        ASSERT_NE(body, nullptr);
        row.show();
        QApplication::processEvents();
        TileHead* head = frame->head();
        ASSERT_NE(head, nullptr);
        const QImage before = render(*head);
        tiles.tile("a")->meta_ = QStringLiteral("13 left");
        // The body repainting over the card is enough for the head to take up the new meta.
        body->update();
        QApplication::processEvents();
        EXPECT_EQ(head->meta(), "13 left") << rawValue(skin).toStdString();
        const bool animates = spec(skin).motion.animatesPanel;
        EXPECT_EQ(head->metaRolling(), animates) << rawValue(skin).toStdString();
        time.step(0.06);
        const QImage during = render(*head);
        time.step(2);
        EXPECT_FALSE(head->metaRolling());
        const QImage after = render(*head);
        EXPECT_NE(before, after);
        EXPECT_EQ(during == after, !animates) << "mid-roll differs from the rest only while it rolls";
    }
    Theme::setSkin(Skin::og);
}

TEST(TileFrame, HoverCrossFadesTheRestingShadowIntoTheLiftedOne) {
    Tiles tiles({{"a", 300}});
    ThemeController::shared().choose(ThemePref::light);
    ManualTime time;
    QWidget row;
    row.resize(400, 300);
    auto* frame = new TileFrame(*tiles.tile("a"), tiles.ctx, 200, nullptr, &row);
    frame->setRestPosition(QPoint(50, 40));
    // The darkness of the shadow well below the card, as the parent paints it.
    const auto shade = [&] {
        QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        frame->paintShadow(p);
        p.end();
        return img.pixelColor(200, frame->geometry().bottom() + 14).alpha();
    };
    const int rest = shade();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(frame, &enter);
    ASSERT_TRUE(frame->hover());
    EXPECT_EQ(frame->shadowMix(), 0);
    time.step(0.05);
    const double mid = frame->shadowMix();
    EXPECT_GT(mid, 0.05);
    EXPECT_LT(mid, 0.95);
    const int crossing = shade();
    time.step(2);
    EXPECT_EQ(frame->shadowMix(), 1);
    const int lifted = shade();
    EXPECT_GT(lifted, rest + 4) << "the lifted shadow reaches further down";
    EXPECT_GT(crossing, rest);
    EXPECT_LT(crossing, lifted);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(frame, &leave);
    time.step(2);
    EXPECT_EQ(frame->shadowMix(), 0);
    EXPECT_EQ(shade(), rest);
}

TEST(TileGlowView, PlaysOnANewTokenAndHidesAfterThePulse) {
    ManualTime time;
    ThemeController::shared().choose(ThemePref::light);
    TileGlowView glow;
    glow.resize(300 + 36, 200 + 36);
    glow.show();
    glow.setToken(3);
    EXPECT_FALSE(glow.ring()->hidden());
    time.step(0.154);
    EXPECT_NEAR(glow.ring()->presentation().opacity, 1.0, 0.02);
    // The ring lies on the card's edge, in the warm colour.
    const QImage image = render(glow);
    const QColor edge = at(image, 18 + 150, 18 + 0.5);
    EXPECT_GT(edge.alpha(), 100);
    EXPECT_TRUE(near(edge, TileGlowView::warm(ThemeName::light), 40)) << edge.name().toStdString();
    EXPECT_EQ(at(image, 18 + 150, 18 + 100).alpha(), 0) << "the card's middle stays clear";

    glow.setToken(3); // the same token does not replay
    time.step(1.0);
    EXPECT_TRUE(glow.ring()->hidden());
    glow.setToken(0);
    EXPECT_EQ(glow.played(), 0);
    glow.setToken(3);
    EXPECT_FALSE(glow.ring()->hidden()) << "after a reset the same count plays again";
    time.step(2);
}

TEST(FadeMasks, BrushesAreClearAtFadedEdgesOnly) {
    const auto alphaAlong = [](const QBrush& brush, QSize size, QPoint p) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(image.rect(), brush);
        painter.end();
        return image.pixelColor(p).alpha();
    };
    const QSize wide(400, 20);
    using S = RailView::SideFade;
    EXPECT_LT(alphaAlong(sideFadeBrush(S::left, 36, wide), wide, {0, 10}), 10);
    EXPECT_EQ(alphaAlong(sideFadeBrush(S::left, 36, wide), wide, {399, 10}), 255);
    EXPECT_EQ(alphaAlong(sideFadeBrush(S::left, 36, wide), wide, {40, 10}), 255);
    EXPECT_LT(alphaAlong(sideFadeBrush(S::both, 36, wide), wide, {399, 10}), 10);
    EXPECT_GT(alphaAlong(sideFadeBrush(S::right, 36, wide), wide, {382, 10}), 100);
    EXPECT_EQ(alphaAlong(sideFadeBrush(std::nullopt, 36, wide), wide, {0, 10}), 255);
    EXPECT_EQ(alphaAlong(sideFadeBrush(S::both, 0, wide), wide, {0, 10}), 255);
    const QSize tall(20, 200);
    using F = RailView::Fade;
    EXPECT_LT(alphaAlong(edgeFadeBrush(F::top, tall), tall, {10, 0}), 16);
    EXPECT_EQ(alphaAlong(edgeFadeBrush(F::top, tall), tall, {10, 17}), 255);
    EXPECT_EQ(alphaAlong(edgeFadeBrush(F::top, tall), tall, {10, 199}), 255);
    EXPECT_LT(alphaAlong(edgeFadeBrush(F::bottom, tall), tall, {10, 199}), 10);
    EXPECT_GT(alphaAlong(edgeFadeBrush(F::bottom, tall), tall, {10, 188}), 100) << "24 points fade at the bottom";
}

TEST(FadeMasks, MaskedWidgetFadesToTheGroundAtItsFadedEdgesOnly) {
    // A red child fills a 200 x 100 target set 10 points into a white ground; the ground
    // must show through where the mask fades, and the child stay whole elsewhere.
    using S = RailView::SideFade;
    using F = RailView::Fade;
    struct Case {
        const char* name;
        bool sides;
        std::optional<S> side;
        std::optional<F> edges;
        QList<QPointF> faded; // nearly the ground
        QList<QPointF> whole; // the child untouched
    };
    const QList<Case> cases = {
        {"left", true, S::left, {}, {{0.5, 50}}, {{40, 50}, {199.5, 50}, {100, 0.5}}},
        {"both sides", true, S::both, {}, {{0.5, 50}, {199.5, 50}}, {{100, 50}, {100, 99.5}}},
        {"top", false, {}, F::top, {{100, 0.5}}, {{100, 20}, {100, 99.5}, {0.5, 50}}},
        {"top and bottom", false, {}, F::both, {{100, 0.5}, {100, 99.5}}, {{100, 50}, {0.5, 50}}},
        {"nothing fades", true, std::nullopt, {}, {}, {{0.5, 50}, {199.5, 50}, {100, 0.5}}},
    };
    for (const Case& c : cases) {
        QWidget ground;
        ground.setAutoFillBackground(true);
        QPalette white = ground.palette();
        white.setColor(QPalette::Window, Qt::white);
        ground.setPalette(white);
        ground.resize(220, 120);
        auto* target = new QWidget(&ground);
        target->setGeometry(10, 10, 200, 100);
        auto* child = new RedBlock(target);
        child->setGeometry(0, 0, 200, 100);
        auto* mask = c.sides ? new FadeMask(target, 36) : new FadeMask(target);
        if (c.sides) mask->setSide(c.side);
        else mask->setEdges(c.edges);
        ground.show();
        QApplication::processEvents();
        EXPECT_EQ(mask->active(), c.side.has_value() || c.edges.has_value()) << c.name;
        QImage image(ground.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        ground.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        for (const QPointF& p : c.faded) {
            const QColor got = at(image, p.x() + 10, p.y() + 10);
            EXPECT_GT(got.green(), 200) << c.name << " at " << p.x() << "," << p.y() << " " << got.name().toStdString();
        }
        for (const QPointF& p : c.whole) {
            const QColor got = at(image, p.x() + 10, p.y() + 10);
            EXPECT_TRUE(near(got, Qt::red)) << c.name << " at " << p.x() << "," << p.y() << " " << got.name().toStdString();
        }
        EXPECT_TRUE(near(at(image, 5, 60), Qt::white)) << c.name << ": the ground around stays";
        // The same through the window's own backing store, where the effect draws with the
        // window's shared painter rather than into a picture of its own.
        ground.repaint();
        const QImage shown = ground.screen()->grabWindow(ground.winId()).toImage();
        ASSERT_FALSE(shown.isNull());
        const auto pixel = [&](QPointF p) {
            return shown.pixelColor(int((p.x() + 10) * shown.devicePixelRatio()), int((p.y() + 10) * shown.devicePixelRatio()));
        };
        for (const QPointF& p : c.faded)
            EXPECT_GT(pixel(p).green(), 200) << c.name << " shown at " << p.x() << "," << p.y();
        for (const QPointF& p : c.whole)
            EXPECT_TRUE(near(pixel(p), Qt::red)) << c.name << " shown at " << p.x() << "," << p.y();
    }
}

// A block in one colour that counts its paints.
class CountedBlock : public QWidget {
public:
    CountedBlock(QColor color, QWidget* parent) : QWidget(parent), color_(color) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), color_);
    }

private:
    QColor color_;
};

TEST(FadeMasks, CoversOverAnOpaqueGroundLookLikeTheMaskAndKeepUpdatesLocal) {
    // The same target twice over a white ground, faded by the mask and by covers: the pixels
    // must agree, and with covers an update of one child must not repaint its neighbour.
    using S = RailView::SideFade;
    struct Case {
        const char* name;
        std::optional<S> side;
        int covers;
    };
    const Case cases[] = {{"left", S::left, 1}, {"right", S::right, 1}, {"both", S::both, 2}, {"none", std::nullopt, 0}};
    for (const Case& c : cases) {
        struct Side {
            QWidget ground;
            QWidget* target;
            CountedBlock* left;
            CountedBlock* right;
            FadeMask* mask;
        };
        const auto make = [&](Side& s, bool covered) {
            s.ground.setAutoFillBackground(true);
            QPalette white = s.ground.palette();
            white.setColor(QPalette::Window, Qt::white);
            s.ground.setPalette(white);
            s.ground.resize(220, 120);
            s.target = new QWidget(&s.ground);
            s.target->setGeometry(10, 10, 200, 100);
            s.left = new CountedBlock(Qt::red, s.target);
            s.left->setGeometry(0, 0, 100, 100);
            s.right = new CountedBlock(Qt::blue, s.target);
            s.right->setGeometry(100, 0, 100, 100);
            s.mask = covered ? new FadeMask(s.target, 36, [] { return QColor(Qt::white); }) : new FadeMask(s.target, 36);
            s.mask->setSide(c.side);
            s.ground.show();
        };
        Side masked, covered;
        make(masked, false);
        make(covered, true);
        QApplication::processEvents();
        EXPECT_EQ(covered.mask->covers().size(), c.covers) << c.name;
        EXPECT_FALSE(covered.target->graphicsEffect()->isEnabled()) << c.name << ": no offscreen picture";
        EXPECT_EQ(covered.mask->active(), c.side.has_value()) << c.name;
        const auto picture = [](QWidget& w) {
            QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            w.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            return image;
        };
        const QImage a = picture(masked.ground), b = picture(covered.ground);
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                  std::abs(p.blue() - q.blue())});
            }
        EXPECT_LE(worst, 3) << c.name << ": covers and mask differ";
        if (c.side) {
            const double edge = *c.side == S::right ? 10 + 199.5 : 10.5;
            EXPECT_GT(at(b, edge, 60).green(), 200) << c.name << ": the edge fades to the ground";
        }

        // One child's update paints that child, not its neighbour under the other fade.
        covered.ground.repaint();
        covered.left->paints = covered.right->paints = 0;
        covered.left->update();
        QApplication::processEvents();
        EXPECT_GE(covered.left->paints, 1) << c.name;
        EXPECT_EQ(covered.right->paints, 0) << c.name;
    }
}

TEST(ShadowImage, SlicesFollowTheirSizeRulesAndAreShared) {
    const ThemeShadow wide{false, 0, 12, 40, -18, QStringLiteral("rgba(0, 0, 0, 0.2)")};
    const auto s = ShadowImage::slice(wide, ShadowShape::rounded(22), QSizeF(320, 400), ThemeName::light);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->image.size(), QSize(174, 174));
    EXPECT_EQ(s->pad, 73);
    EXPECT_EQ(s->cap, 173);
    EXPECT_EQ(s->scale, 0.5);
    const int renders = ShadowImage::renders();
    EXPECT_TRUE(ShadowImage::slice(wide, ShadowShape::rounded(22), QSizeF(500, 260), ThemeName::light));
    EXPECT_EQ(ShadowImage::renders(), renders) << "a larger card of the same radius shares the slice";

    const ThemeShadow near{false, 0, 1, 2, 0, QStringLiteral("rgba(0, 0, 0, 0.2)")};
    const auto cap = ShadowImage::slice(near, ShadowShape::capsule(), QSizeF(120, 28), ThemeName::light);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->image.size(), QSize(92, 76));
    EXPECT_EQ(cap->cap, 18);
    const auto circle = ShadowImage::slice(near, ShadowShape::circle(), QSizeF(24, 24), ThemeName::light);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->image.size(), QSize(68, 68));
    EXPECT_EQ(circle->cap, 0);
    EXPECT_TRUE(ShadowImage::sliceKey(near, ShadowShape::circle(), QSizeF(24, 24), ThemeName::light)
                    .startsWith(QStringLiteral("Circle|-1.0|24.0x24.0|0.0,1.0,2.0,0.0,")));
    EXPECT_FALSE(ShadowImage::slice(near, ShadowShape::rounded(8), QSizeF(0, 30), ThemeName::light));

    const auto light = ShadowImage::light(Qt::red, 40, 10);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->size(), QSize(25, 25));
    EXPECT_EQ(ShadowImage::number(12), "12.0");
    EXPECT_EQ(ShadowImage::number(-1), "-1.0");
    EXPECT_EQ(ShadowImage::number(0.1), "0.1");
}

TEST(ShadowImage, OuterShadowDarkensBelowTheCardAndAnUnknownTokenDrawsNothing) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintShadowBehind(p, QRectF(40, 40, 120, 100), ShadowShape::rounded(22), QStringLiteral("sh-2"), ThemeName::light);
    paintShadowBehind(p, QRectF(0, 0, 30, 30), ShadowShape::rounded(8), QStringLiteral("no-such-token"), ThemeName::light);
    p.end();
    EXPECT_GT(image.pixelColor(100, 146).alpha(), 0) << "below the card";
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
}

TEST(ShadowImage, AnOpaqueCardsComposedShadowMatchesItsStretchedSlices) {
    // At 2x with only a move on the painter the shadow comes from its composed picture; a
    // painter that scales draws the slices themselves. Both must land on the same pixels,
    // and neither under the card, which its fill covers.
    const QRectF card(60, 50, 300, 260);
    const auto shadowOf = [&](const QString& token, bool composedPath) {
        QImage image(QSize(440, 400) * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (composedPath) image.setDevicePixelRatio(2);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!composedPath) p.scale(2, 2);
        p.translate(10, 10);
        paintShadowBehind(p, card, ShadowShape::rounded(22), token, ThemeName::light, true);
        return image;
    };
    for (const QString& token : {QStringLiteral("sh-1"), QStringLiteral("sh-2")}) {
        const QImage composed = shadowOf(token, true);
        const QImage stretched = shadowOf(token, false);
        int worst = 0, inked = 0;
        for (int y = 0; y < composed.height(); y += 3)
            for (int x = 0; x < composed.width(); x += 3) {
                const int a = composed.pixelColor(x, y).alpha(), b = stretched.pixelColor(x, y).alpha();
                worst = std::max(worst, std::abs(a - b));
                inked += a > 0;
            }
        EXPECT_LE(worst, 6) << token.toStdString();
        EXPECT_GT(inked, 1000) << token.toStdString() << ": the shadow shows";
        EXPECT_GT(composed.pixelColor(2 * (10 + 210), 2 * (10 + 316)).alpha(), 0) << "below the card";
        EXPECT_EQ(composed.pixelColor(2 * (10 + 210), 2 * (10 + 180)).alpha(), 0) << "under the card";
    }
}

TEST(ShadowImage, AComposedShadowKeepsOnlyTheRingTheCardLeavesUncovered) {
    ShadowImage::clearComposed();
    const QRectF card(60, 50, 300, 260);
    double pad = 0;
    for (const ThemeShadow& layer : ShadowImage::layers(QStringLiteral("sh-2"), ThemeName::light))
        if (!layer.inset)
            if (const auto s = ShadowImage::slice(layer, ShadowShape::rounded(22), card.size(), ThemeName::light))
                pad = std::max(pad, std::ceil(s->pad));
    ASSERT_GT(pad, 0);
    QImage image(QSize(440, 400) * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(2);
    QPainter p(&image);
    p.translate(10, 10);
    paintShadowBehind(p, card, ShadowShape::rounded(22), QStringLiteral("sh-2"), ThemeName::light, true);
    p.end();
    ASSERT_EQ(ShadowImage::composedHeld(), 1);
    // The whole picture would be the card and its reach on every side, at 2x.
    const qsizetype whole = qsizetype((300 + 2 * pad) * 2) * qsizetype((260 + 2 * pad) * 2) * 4;
    EXPECT_LT(ShadowImage::composedBytes(), whole / 2) << "whole: " << whole;
    ShadowImage::clearComposed();
    EXPECT_EQ(ShadowImage::composedBytes(), 0);
}

TEST(ShadowShape, RoundedRectsBendWithContinuousCornersAndCapsulesKeepHalfCircles) {
    // A continuous corner of radius 100 starts bending about 1.53 radii before the corner,
    // where a circular one is still straight; both stay inside the rectangle and reach its
    // middle edges.
    const QPainterPath card = ShadowShape::rounded(100).path(QRectF(0, 0, 400, 400));
    QPainterPath circular;
    circular.addRoundedRect(QRectF(0, 0, 400, 400), 100, 100);
    const QPointF bending(400 - 118, 0.1);
    EXPECT_TRUE(circular.contains(bending));
    EXPECT_FALSE(card.contains(bending)) << "the bend starts before the circle's would";
    EXPECT_TRUE(card.contains(QPointF(200, 0.5)));
    EXPECT_TRUE(card.contains(QPointF(0.5, 200)));
    EXPECT_FALSE(card.contains(QPointF(2, 2)));
    EXPECT_EQ(card.boundingRect(), QRectF(0, 0, 400, 400));
    // A capsule has no room for the longer bend: its ends are half circles.
    const QPainterPath pill = ShadowShape::capsule().path(QRectF(0, 0, 120, 28));
    for (double a = 0.2; a < 3.1; a += 0.3) {
        const QPointF onEnd(14 - 13.5 * std::sin(a), 14 - 13.5 * std::cos(a));
        EXPECT_TRUE(pill.contains(onEnd)) << a;
        EXPECT_FALSE(pill.contains(QPointF(14 - 14.5 * std::sin(a), 14 - 14.5 * std::cos(a)))) << a;
    }
}

TEST(PanelIconShape, PartsAndStrokeWidths) {
    using K = PanelIcon::Kind;
    using P = PanelIconShape::Part;
    const QRectF box(0, 0, 16, 16);
    struct Case {
        K kind;
        bool stroke, fill;
        double units;
    };
    const Case cases[] = {
        {K::mic, true, false, 1.5},  {K::focus, true, false, 1.5}, {K::workspace, true, false, 1.5},
        {K::agents, true, false, 1.5}, {K::bots, true, true, 1.5}, {K::play, false, true, 1.5},
        {K::pause, false, true, 1.5}, {K::setup, true, false, 1.4}, {K::pin, true, false, 1.5},
        {K::close, true, false, 1.6}, {K::theme, true, true, 1.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!PanelIconShape::path(c.kind, P::stroke, box).isEmpty(), c.stroke) << int(c.kind);
        EXPECT_EQ(!PanelIconShape::path(c.kind, P::fill, box).isEmpty(), c.fill) << int(c.kind);
        EXPECT_EQ(PanelIconShape::strokeUnits(c.kind), c.units);
        // At 16 points a unit is a point; the bar's 14-point icons take 14/16 of it.
        EXPECT_DOUBLE_EQ(PanelIconShape::strokeWidth(c.kind, 16), c.units);
        EXPECT_DOUBLE_EQ(PanelIconShape::strokeWidth(c.kind, 14), c.units * 14 / 16);
    }
    const QPainterPath half = PanelIconShape::path(K::theme, P::fill, box);
    EXPECT_TRUE(half.contains(QPointF(11, 8)));
    EXPECT_FALSE(half.contains(QPointF(5, 8)));
    // The unit comes from the width: a box twice as wide doubles the drawing.
    EXPECT_EQ(PanelIconShape::path(K::workspace, P::stroke, QRectF(0, 0, 32, 8)).boundingRect(),
              QRectF(4.8, 4.8, 22.4, 22.4));
    EXPECT_EQ(PanelIconShape::path(K::pause, P::fill, box).boundingRect(), QRectF(4.4, 2.8, 7.2, 10.4));
}

TEST(WrapRow, SizesAndWrapsItems) {
    QWidget host;
    auto* row = new WrapRow(6, &host);
    EXPECT_EQ(row->sizeThatFits(std::nullopt), QSizeF(300, 0));
    QList<QWidget*> items;
    for (int w : {100, 100, 100, 250}) {
        auto* item = new QWidget(&host);
        item->setFixedSize(w, 20);
        row->addWidget(item);
        items.append(item);
    }
    // 100 + 6 + 100 + 6 + 100 = 312 passes 300: the third item wraps; the wide one too.
    EXPECT_EQ(row->sizeThatFits(std::nullopt), QSizeF(300, 20 + 6 + 20 + 6 + 20));
    EXPECT_EQ(row->sizeThatFits(312), QSizeF(312, 20 + 6 + 20)) << "ending exactly at the edge stays on the line";
    row->setGeometry(QRect(0, 0, 300, 200));
    EXPECT_EQ(items[2]->pos(), QPoint(0, 26));
    EXPECT_EQ(items[3]->pos(), QPoint(0, 52)) << "wider than the line: a line of its own from the edge";
}

TEST(TileScroll, ClipsWithACountAndAnEmptyRowDoesNotStopTheFit) {
    TileScroll list(2);
    for (int h : {20, 0, 20, 20}) {
        auto* row = new QWidget;
        row->setFixedHeight(h);
        list.addRow(row);
    }
    list.resize(200, 50);
    list.show();
    QApplication::processEvents();
    // 50 less the count's strip of 24 leaves 26: the first row and the empty one.
    EXPECT_EQ(list.fitted(), (TileScrollFit::Result{22, 2, false}));
    EXPECT_EQ(list.footerText(), "+2 more");
    EXPECT_EQ(list.scroller()->height(), 22);
}

// The count stands in a strip of its own: whatever the rows and however far the list is
// scrolled, it covers no part of a control a row shows.
TEST(TileScroll, TheCountNeverCoversAControl) {
    const QList<QList<int>> lists = {{40, 40, 40, 40}, {20, 0, 20, 20, 20}, {30, 56, 30}, {48, 48}};
    for (const QList<int>& heights : lists) {
        TileScroll list(6);
        QList<QPushButton*> controls;
        for (int h : heights) {
            auto* row = new QWidget;
            row->setFixedHeight(h);
            // A control in the row's bottom-right corner, where the count sits.
            auto* control = new QPushButton(QStringLiteral("60m"), row);
            control->setGeometry(150, std::max(0, h - 18), 50, std::min(h, 18));
            controls.append(control);
            list.addRow(row);
        }
        list.resize(200, 100);
        list.show();
        QApplication::processEvents();
        QScrollBar* bar = list.scroller()->verticalScrollBar();
        for (int offset : {0, 10, 30, bar->maximum() / 2}) {
            bar->setValue(offset);
            QApplication::processEvents();
            if (list.footerText().isEmpty()) continue;
            const QRect viewport(list.scroller()->viewport()->mapTo(&list, QPoint(0, 0)),
                                 list.scroller()->viewport()->size());
            for (QPushButton* control : controls) {
                const QRect seen = QRect(control->mapTo(&list, QPoint(0, 0)), control->size()).intersected(viewport);
                EXPECT_FALSE(seen.intersects(list.footerPlace()))
                    << heights.size() << " rows, offset " << offset << ": " << list.footerText().toStdString();
            }
        }
    }
}

// A row cut short names its whole text on hover; one that fits has no tip to repeat itself.
TEST(TileMatchRow, ACutRowCarriesItsWholeTextAsItsTip) {
    const QString name = QStringLiteral("Rome, Lazio, Italy, the eternal city on the Tiber");
    TileMatchRow row({QStringLiteral("mappin"), QStringLiteral("ink"), QSizeF(14, 14)}, name, QStringLiteral("Italy"),
                     false, [] {}, [] {});
    for (const auto& [width, cut] : {std::pair{80, true}, std::pair{900, false}, std::pair{60, true}}) {
        row.resize(width, 40);
        QImage sink(row.size(), QImage::Format_ARGB32_Premultiplied);
        row.render(&sink);
        EXPECT_EQ(row.toolTip(), cut ? name + QStringLiteral("\nItaly") : QString()) << width;
    }
}

TEST(TileScroll, MoreFooterRollsItsCountAndComesAndGoesWithAFade) {
    ManualTime time;
    TileScroll list(2);
    for (int i = 0; i < 5; ++i) {
        auto* row = new QWidget;
        row->setFixedHeight(20);
        list.addRow(row);
    }
    list.resize(200, 50);
    list.show();
    QApplication::processEvents();
    QScrollBar* bar = list.scroller()->verticalScrollBar();
    time.step(2);
    ASSERT_EQ(list.footerText(), "+4 more");
    EXPECT_TRUE(list.footerShown());
    EXPECT_EQ(list.footerPresence(), 1);
    EXPECT_FALSE(list.footerRolling());
    // Bottom edges 20, 42, 64, 86, 108 under a 20 pt window (the count keeps 24 of the 50).
    const struct {
        int offset;
        const char* text;
        bool rolls;
    } moves[] = {{22, "+3 more", true}, {24, "+3 more", false}, {44, "+2 more", true}};
    for (const auto& m : moves) {
        bar->setValue(m.offset);
        EXPECT_EQ(list.footerText(), m.text) << m.offset;
        EXPECT_EQ(list.footerRolling(), m.rolls) << m.offset;
        time.step(2);
        EXPECT_FALSE(list.footerRolling());
    }
    // At the end the count is 0: the footer fades out, then hides.
    bar->setValue(bar->maximum());
    EXPECT_EQ(list.footerText(), "");
    time.step(0.05);
    EXPECT_TRUE(list.footerShown());
    EXPECT_LT(list.footerPresence(), 1);
    time.step(2);
    EXPECT_FALSE(list.footerShown());
    // Back up, it fades in again.
    bar->setValue(22);
    EXPECT_TRUE(list.footerShown());
    time.step(0.05);
    EXPECT_GT(list.footerPresence(), 0);
    EXPECT_LT(list.footerPresence(), 1);
    time.step(2);
    EXPECT_EQ(list.footerPresence(), 1);
}

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

// A row that changes its height without changing how many rows are hidden refits the list;
// the capsule keeps its count and draws nothing new, so it is not painted again.
TEST(TileScroll, MoreFooterStaysUnpaintedWhileItsCountIsTheSame) {
    ManualTime time;
    TileScroll list(2);
    QList<QWidget*> rows;
    for (int i = 0; i < 5; ++i) {
        auto* row = new QWidget;
        row->setFixedHeight(20);
        list.addRow(row);
        rows.append(row);
    }
    list.resize(200, 50);
    list.show();
    QApplication::processEvents();
    time.step(2);
    ASSERT_EQ(list.footerText(), "+4 more");
    QWidget* footer = nullptr;
    for (QWidget* child : list.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->geometry() == list.footerPlace() && child->isVisible()) footer = child;
    ASSERT_NE(footer, nullptr);
    // The capsule's last frame of coming in is drawn first.
    QApplication::processEvents();
    PaintCounter count;
    footer->installEventFilter(&count);
    for (int h : {21, 22, 23, 24, 25, 26}) {
        rows.last()->setFixedHeight(h);
        QApplication::processEvents();
        time.step(0.1);
        QApplication::processEvents();
    }
    EXPECT_EQ(list.footerText(), "+4 more");
    EXPECT_EQ(count.paints, 0);
    // A new count is drawn.
    list.scroller()->verticalScrollBar()->setValue(22);
    time.step(2);
    QApplication::processEvents();
    EXPECT_EQ(list.footerText(), "+3 more");
    EXPECT_GT(count.paints, 0);
}

TEST(MailAvatar, TintAndInitials) {
    MailAvatar avatar(QStringLiteral("build bot"), QStringLiteral("abc"), 28);
    EXPECT_EQ(avatar.tint(), "ink-blue");
    EXPECT_EQ(avatar.size(), QSize(28, 28));
}

// The sender's disc carries the near shadow: below its bottom edge the ground darkens,
// while the ground well away from it and the disc's own tint stay as they are.
TEST(MailAvatar, DiscCastsTheNearShadow) {
    ThemeController::shared().choose(ThemePref::light);
    const ThemeName scheme = ThemeController::shared().current();
    QWidget ground;
    ground.setAutoFillBackground(true);
    QPalette white = ground.palette();
    white.setColor(QPalette::Window, Qt::white);
    ground.setPalette(white);
    ground.resize(60, 60);
    auto* avatar = new MailAvatar(QStringLiteral("build bot"), QStringLiteral("abc"), 30, &ground);
    avatar->move(15, 10);
    ground.show();
    QApplication::processEvents();
    QImage image(ground.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    ground.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QColor tint = TokenStyle::resolved(QStringLiteral("ink-blue"), scheme);
    EXPECT_TRUE(near(at(image, 30, 14), tint)) << at(image, 30, 14).name().toStdString();
    EXPECT_TRUE(near(at(image, 3, 55), Qt::white)) << at(image, 3, 55).name().toStdString();
    // Just under the disc (its bottom edge is at y 40) the shadow shows.
    int darkest = 255;
    for (double y = 40.25; y < 42; y += 0.5) darkest = std::min(darkest, at(image, 30, y).blue());
    EXPECT_LT(darkest, 253) << "no shadow under the disc";
}

// What only decorates stays out of what assistive technology reads, shown or not: the
// sender's disc beside the name, the glow ring over a card and a still picture. A plain
// widget still reads.
TEST(ChromeAccessibility, DecorationsReadAsInvisible) {
    QWidget ground;
    ground.resize(200, 120);
    auto* avatar = new MailAvatar(QStringLiteral("build bot"), QStringLiteral("abc"), 30, &ground);
    auto* glow = new TileGlowView(&ground);
    glow->setGeometry(0, 0, 200, 120);
    auto* picture = new StillCanvas(QStringLiteral("chrome-test-picture"), [](QPainter&, QSizeF, ThemeName) {}, &ground);
    picture->setGeometry(0, 0, 40, 40);
    auto* plain = new QWidget(&ground);
    plain->setAccessibleName(QStringLiteral("plain"));
    ground.show();
    QApplication::processEvents();
    ASSERT_TRUE(avatar->isVisible());
    ASSERT_TRUE(glow->isVisible());
    ASSERT_TRUE(picture->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(avatar), static_cast<QWidget*>(glow), static_cast<QWidget*>(picture)}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->state().invisible) << w->metaObject()->className();
        EXPECT_FALSE(a->state().focusable) << w->metaObject()->className();
    }
    QAccessibleInterface* p = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->state().invisible);
}

TEST(TileMoment, BusyActionIsDisabledAndNeverRuns) {
    int runs = 0;
    TileMoment moment(QStringLiteral("Nothing yet"), std::nullopt, QStringLiteral("sleepy"), TileGlyph{},
                      TileMoment::Action{QStringLiteral("Connect"), QString(), true, [&] { ++runs; }});
    ASSERT_NE(moment.button(), nullptr);
    EXPECT_FALSE(moment.button()->isEnabled());
    moment.button()->click();
    EXPECT_EQ(runs, 0);
    TileMoment plain(QStringLiteral("Nothing yet"), std::nullopt, QStringLiteral("sleepy"), TileGlyph{}, std::nullopt);
    EXPECT_EQ(plain.button(), nullptr);
}

} // namespace

namespace {

// The workspace with twelve tiles in both schemes (pictures saved under VETRA_SHOT_DIR):
// the selected chip sits on its highlight and the first card shows its tone.
TEST(WorkspaceScreen, CardsOfEveryWidthCastTheSameSoftShadow) {
    // Cards of different widths share a shadow token; each must still get a shadow of its
    // own size, the last card's as soft as the first's, fading out with no step.
    Tiles tiles({{QStringLiteral("a"), 336}, {QStringLiteral("b"), 304}, {QStringLiteral("c"), 320}});
    RailController rail(tiles.registry, tiles.ctx);
    for (auto pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const ThemeName scheme = ThemeController::shared().current();
        WorkspaceScreen screen(tiles.registry, tiles.ctx, rail);
        screen.resize(1100, 340);
        screen.show();
        QApplication::processEvents();
        const QColor ground = TokenStyle::resolved(QStringLiteral("surface"), scheme);
        QImage image(screen.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(ground);
        screen.render(&image, {}, {}, QWidget::DrawChildren);
        const QList<TileFrame*> frames = screen.frames();
        ASSERT_EQ(frames.size(), 3);
        // Points right of a card's edge, half way down it (nearer the card than the next one).
        const auto rightOf = [&](const TileFrame* f, int dx) {
            return image.pixelColor(f->mapTo(&screen, QPoint(f->width() + dx, f->height() / 2)) * 2);
        };
        const char* name = scheme == ThemeName::dark ? "dark" : "light";
        for (const TileFrame* f : frames.mid(1))
            for (int dx : {1, 3, 6})
                EXPECT_TRUE(near(rightOf(f, dx), rightOf(frames.first(), dx), 3))
                    << name << " card " << f->tile().spec().id.toStdString() << " +" << dx << ": "
                    << rightOf(f, dx).name().toStdString() << " vs " << rightOf(frames.first(), dx).name().toStdString();
        // Past the last card the shadow keeps fading, a level at a time, down to the ground.
        const TileFrame* last = frames.last();
        const auto lum = [](const QColor& c) { return c.red() + c.green() + c.blue(); };
        int previous = lum(rightOf(last, 1));
        for (int dx = 2; dx < 60; ++dx) {
            const int now = lum(rightOf(last, dx));
            EXPECT_LE(std::abs(now - previous), 9) << name << " step at +" << dx;
            previous = now;
        }
        EXPECT_TRUE(near(rightOf(last, 59), ground, 2)) << name << ": " << rightOf(last, 59).name().toStdString();
    }
    ThemeController::shared().choose(ThemePref::light);
}

TEST(WorkspaceScreen, RendersLightAndDark) {
    QList<std::pair<QString, double>> specs;
    for (int i = 0; i < 12; ++i)
        specs.append({QStringLiteral("t%1").arg(i), 300});
    Tiles tiles(specs);
    tiles.tile("t1")->live_ = true;
    tiles.tile("t0")->meta_ = QStringLiteral("3 today");
    RailController rail(tiles.registry, tiles.ctx);
    for (auto pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const ThemeName scheme = ThemeController::shared().current();
        WorkspaceScreen screen(tiles.registry, tiles.ctx, rail);
        screen.resize(880, 340);
        screen.show();
        QApplication::processEvents();
        QImage image(screen.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // The panel's own ground, which the island paints under the screen.
        image.fill(Theme::panelGround());
        screen.render(&image, {}, {}, QWidget::DrawChildren);
        if (const QByteArray dir = qgetenv("VETRA_SHOT_DIR"); !dir.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(dir))
                           .filePath(scheme == ThemeName::dark ? "workspace-dark.png" : "workspace-light.png"));
        TabChip* chip = screen.strip()->chips().first();
        const QPoint in = chip->mapTo(&screen, QPoint(3, chip->height() / 2));
        EXPECT_TRUE(near(image.pixelColor(in * 2), TokenStyle::resolved(QStringLiteral("tab-on"), scheme), 12))
            << image.pixelColor(in * 2).name().toStdString();
        const TileFrame* first = screen.frames().first();
        const QPoint ground = first->mapTo(&screen, QPoint(first->width() / 2, first->height() - 8));
        const QColor tone = TokenStyle::resolved(QStringLiteral("tone-sky"), scheme);
        if (scheme == ThemeName::light) {
            EXPECT_TRUE(near(image.pixelColor(ground * 2), tone)) << image.pixelColor(ground * 2).name().toStdString();
        }
        // The far right of the rail fades into the ground under it.
        const QPoint edge(screen.width() - 2, first->mapTo(&screen, QPoint(0, first->height() / 2)).y());
        EXPECT_TRUE(near(image.pixelColor(edge * 2), Theme::panelGround(), 12))
            << image.pixelColor(edge * 2).name().toStdString();
    }
    ThemeController::shared().choose(ThemePref::light);
}

} // namespace
