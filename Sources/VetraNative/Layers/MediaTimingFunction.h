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

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    bool isLinear() const { return m_linear; }

    bool operator==(const MediaTimingFunction& o) const = default;

private:
    double m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
    bool m_linear = true;
};

} // namespace vetra
