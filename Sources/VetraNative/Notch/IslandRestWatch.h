#pragma once

#include <functional>
#include <QObject>
#include <QTimer>

namespace vetra {

// The tucked rest and the pointer watch. A tucked pill rests flat out of the way; while the
// pill rests bare or tucked (or a hiding reason arms the watch) and the view is shown, the
// watch reads where the pointer is 30 times a second (an owned timer), since no pointer
// events reach a window the pointer is not over.
class IslandRestWatch : public QObject {
public:
    IslandRestWatch();

    // A read of the pointer is due (the island asks where it is and what it is over).
    std::function<void()> onRead;

    bool tucked() const { return tucked_; }
    // The pointer may bring a tucked pill back.
    bool armed() const { return armed_; }
    // False when the pill was tucked (or not) already.
    bool setTucked(bool tucked, bool armed);
    // Reads the pointer while `wanted`, from the first read on.
    void follow(bool wanted);
    bool watching() const { return timer_.isActive(); }

private:
    QTimer timer_;
    bool tucked_ = false;
    bool armed_ = false;
};

} // namespace vetra
