#pragma once

namespace vetra {

// A timing curve: the cubic Bézier from (0, 0) to (1, 1) through two control points,
// read as progress = curve(fraction of time). Control point y values may leave 0...1
// (overshoot); x values are clamped to 0...1 so the curve stays a function of time.
class MediaTimingFunction {
public:
    MediaTimingFunction() = default; // linear
    MediaTimingFunction(double x1, double y1, double x2, double y2);

    static MediaTimingFunction linear() { return {}; }
    static MediaTimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static MediaTimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static MediaTimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    // The curve used when an animation names none.
    static MediaTimingFunction standard() { return {0.25, 0.1, 0.25, 1}; }

    // Progress at a time fraction; fractions outside 0...1 are clamped.
    double evaluate(double fraction) const;

    double x1() const { return x1_; }
    double y1() const { return y1_; }
    double x2() const { return x2_; }
    double y2() const { return y2_; }
    bool isLinear() const { return linear_; }

    bool operator==(const MediaTimingFunction& o) const = default;

private:
    double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
    bool linear_ = true;
};

} // namespace vetra
