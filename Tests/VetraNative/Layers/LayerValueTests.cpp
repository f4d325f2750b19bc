// Blending and adding layer values of every kind.
#include "VetraNative/Layers/LayerValue.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

using namespace layervalue;

TEST(LayerValueTest, BlendsEachKindPartByPart) {
    EXPECT_DOUBLE_EQ(std::get<double>(interpolate(2.0, 4.0, 0.25)), 2.5);
    EXPECT_EQ(std::get<QPointF>(interpolate(QPointF(0, 10), QPointF(10, 0), 0.5)), QPointF(5, 5));
    EXPECT_EQ(std::get<QSizeF>(interpolate(QSizeF(0, 0), QSizeF(8, 4), 1.5)), QSizeF(12, 6)); // overshoot
    EXPECT_EQ(std::get<QRectF>(interpolate(QRectF(0, 0, 100, 24), QRectF(0, 0, 200, 40), 0.5)),
              QRectF(0, 0, 150, 32));
    const QColor mid = std::get<QColor>(interpolate(QColor(255, 0, 0), QColor(0, 0, 255), 0.5));
    EXPECT_NEAR(mid.red(), 128, 1);
    EXPECT_NEAR(mid.blue(), 128, 1);
    // No colour blends as clear, so a fill can fade in from nothing.
    const QColor in = std::get<QColor>(interpolate(QColor(), QColor(255, 255, 255), 0.5));
    EXPECT_NEAR(in.alphaF(), 0.5, 0.01);
    // Colours overshooting a spring stay within range.
    const QColor over = std::get<QColor>(interpolate(QColor(0, 0, 0), QColor(255, 255, 255), 1.3));
    EXPECT_EQ(over, QColor(255, 255, 255));
    const auto colors = std::get<QList<QColor>>(
        interpolate(QList<QColor>{Qt::black, Qt::white}, QList<QColor>{Qt::white, Qt::black}, 0.5));
    ASSERT_EQ(colors.size(), 2);
    EXPECT_NEAR(colors[0].red(), 128, 1);
    const Transform t =
        std::get<Transform>(interpolate(Transform::scale(1), Transform{0, 10, 2, 2, 1, 0, 0}, 0.5));
    EXPECT_DOUBLE_EQ(t.translationY, 5);
    EXPECT_DOUBLE_EQ(t.scaleX, 1.5);
    EXPECT_DOUBLE_EQ(t.rotationZ, 0.5);
}

TEST(LayerValueTest, PathsOfOneShapeBlendPointByPoint) {
    QPainterPath a, b, other;
    a.moveTo(0, 0);
    a.lineTo(10, 0);
    a.cubicTo(10, 5, 5, 10, 0, 10);
    b.moveTo(0, 0);
    b.lineTo(20, 0);
    b.cubicTo(20, 10, 10, 20, 0, 20);
    const auto mid = std::get<QPainterPath>(interpolate(a, b, 0.5));
    ASSERT_EQ(mid.elementCount(), a.elementCount());
    EXPECT_EQ(QPointF(mid.elementAt(1)), QPointF(15, 0));
    EXPECT_EQ(QPointF(mid.elementAt(4)), QPointF(0, 15));
    // A path of another shape cannot blend: it switches halfway.
    other.addEllipse(0, 0, 5, 5);
    EXPECT_EQ(std::get<QPainterPath>(interpolate(a, other, 0.4)), a);
    EXPECT_EQ(std::get<QPainterPath>(interpolate(a, other, 0.6)), other);
    // So do images and values of different kinds.
    QImage one(1, 1, QImage::Format_ARGB32), two(2, 2, QImage::Format_ARGB32);
    EXPECT_EQ(std::get<QImage>(interpolate(one, two, 0.7)).size(), QSize(2, 2));
    EXPECT_DOUBLE_EQ(std::get<double>(interpolate(QPointF(1, 1), 3.0, 0.9)), 3.0);
}

TEST(LayerValueTest, AddingLaysOffsetsOverValues) {
    EXPECT_DOUBLE_EQ(std::get<double>(add(1.0, 0.024)), 1.024);
    EXPECT_EQ(std::get<QPointF>(add(QPointF(10, 20), QPointF(-5, 4))), QPointF(5, 24));
    // A whole transform added is applied before the one below it.
    const Transform below = Transform::translation(10, 0);
    const Transform sum = std::get<Transform>(add(below, Transform::scale(2)));
    EXPECT_EQ(sum.map(QPointF(1, 1)), QPointF(12, 2));
    // Nothing below: the offset alone.
    EXPECT_DOUBLE_EQ(std::get<double>(add(LayerValue(), 0.5)), 0.5);
}

TEST(LayerValueTest, CombinesFourValuesWithWeights) {
    const LayerValue v[4] = {0.0, 10.0, 20.0, 40.0};
    const double w[4] = {0.1, 0.2, 0.3, 0.4};
    EXPECT_DOUBLE_EQ(std::get<double>(combine(v, w)), 0 + 2 + 6 + 16);
    const LayerValue p[4] = {QPointF(0, 0), QPointF(1, 2), QPointF(3, 4), QPointF(5, 6)};
    EXPECT_EQ(std::get<QPointF>(combine(p, w)), QPointF(0.2 + 0.9 + 2.0, 0.4 + 1.2 + 2.4));
}

} // namespace
} // namespace vetra
