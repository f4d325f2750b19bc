#pragma once

// Whether a compositor's shade round a window comes and goes with what the window draws: a
// read of the screen while a card fades in or out, judged against the read at rest. The share
// of the card a read shows is its pixels' distance from the backdrop over the card's inside,
// against theirs at rest (a card blended at some opacity over the backdrop is that share of
// the way from it); beside the card, no pixel may be shaded darker than that share of its
// shade at rest, and a step of rounding. A shadow that stays whole round a card already gone,
// or stands round one not yet come, is found at once.
#include "Support/ReadsInMotion.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <algorithm>
#include <cstdlib>

namespace vetra::test {

struct ShadeWithCard {
    QRgb backdrop = 0;
    QRegion inside; // of the card, clear of anything else drawn (root coordinates)
    QRegion beside; // where a shade round it may fall (root coordinates)
    QImage rest;    // the screen at rest, card shown, read over an area at `origin`
    QPoint origin;
    qint64 restContrast = 0;

    int darkness(QRgb c) const { return std::max(0, qGreen(backdrop) - qGreen(c)); }
    qint64 contrast(const QImage& read, const QPoint& at) const {
        qint64 sum = 0;
        for (const QRect& r : inside)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QPoint p = QPoint(x, y) - at;
                    if (!read.rect().contains(p)) continue;
                    const QRgb c = read.pixel(p);
                    sum += std::abs(qRed(c) - qRed(backdrop)) + std::abs(qGreen(c) - qGreen(backdrop)) +
                           std::abs(qBlue(c) - qBlue(backdrop));
                }
        return sum;
    }
    // Takes the screen at rest, the card shown; false when the card does not show on it.
    bool atRest(const QImage& screen, const QPoint& at) {
        rest = screen;
        origin = at;
        restContrast = contrast(screen, at);
        return restContrast > 0;
    }
    // The darkest shade beside the card at rest, of 255.
    int shadeAtRest() const {
        int most = 0;
        for (const QRect& r : beside)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (rest.rect().contains(QPoint(x, y) - origin))
                        most = std::max(most, darkness(rest.pixel(QPoint(x, y) - origin)));
        return most;
    }
    ReadJudged operator()(const QImage& read, const QPoint& at) const {
        const double shown = restContrast ? std::min(1.0, double(contrast(read, at)) / double(restContrast)) : 1.0;
        ReadJudged judged;
        int darkest = 0;
        for (const QRect& r : beside)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QPoint p = QPoint(x, y) - at, q = QPoint(x, y) - origin;
                    if (!read.rect().contains(p) || !rest.rect().contains(q)) continue;
                    const int now = darkness(read.pixel(p));
                    if (now <= int(shown * darkness(rest.pixel(q))) + 8) continue;
                    ++judged.wrong;
                    darkest = std::max(darkest, now);
                }
        if (judged.wrong)
            judged.what = QStringLiteral("the card shows %1 %, %2 pixels beside it shaded darker (by up to %3 of 255)")
                              .arg(int(shown * 100))
                              .arg(judged.wrong)
                              .arg(darkest);
        return judged;
    }
};

} // namespace vetra::test
