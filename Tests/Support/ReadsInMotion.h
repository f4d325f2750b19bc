#pragma once

// The screen read over and over while something moves, as a camera pointed at the monitor
// would see it: a thread of its own reads the root window's framebuffer over an area as fast
// as the server answers, while the app runs on as it likes, so the reads land between any two
// of the app's requests and any two of a compositor's paints, not only where the screen has
// come to rest. Each read is judged on that thread as it comes (a judge must touch nothing
// the app changes meanwhile); the worst read is kept for a look (VETRA_SHOTS).
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <xcb/xcb.h>

namespace vetra::test {

// What a judge finds wrong with one read: how many pixels, and a word on the first of them.
struct ReadJudged {
    int wrong = 0;
    QString what;
};

class ReadsInMotion {
public:
    using Judge = std::function<ReadJudged(const QImage& read, const QPoint& origin)>;

    ReadsInMotion(const QRect& area, Judge judge) : area_(area), judge_(std::move(judge)) {
        reader_ = std::thread([this] { run(); });
    }
    ~ReadsInMotion() { stop(); }
    ReadsInMotion(const ReadsInMotion&) = delete;
    ReadsInMotion& operator=(const ReadsInMotion&) = delete;

    struct Outcome {
        int reads = 0;
        int wrongReads = 0;
        int worst = 0;       // the most wrong pixels in one read
        QStringList first;   // the first few reads found wrong
        QImage worstRead;    // that read, over the area
    };
    // Ends the reading (the read under way is judged too) and says what was seen.
    Outcome stop() {
        if (reader_.joinable()) {
            stopping_ = true;
            reader_.join();
        }
        QMutexLocker lock(&mutex_);
        return outcome_;
    }
    // The reads so far, for a wait on the reader to have seen the motion begin.
    int reads() const { return reads_.load(); }

private:
    void run() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const QRect area = area_ & QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        while (!area.isEmpty()) {
            const bool last = stopping_.load();
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(area.x()), int16_t(area.y()),
                              uint16_t(area.width()), uint16_t(area.height()), ~0u),
                nullptr);
            if (reply && reply->depth == 24 &&
                xcb_get_image_data_length(reply) >= area.width() * area.height() * 4) {
                QImage read(area.size(), QImage::Format_RGB32);
                const uint8_t* data = xcb_get_image_data(reply);
                for (int y = 0; y < area.height(); ++y)
                    std::memcpy(read.scanLine(y), data + size_t(y) * area.width() * 4, size_t(area.width()) * 4);
                std::free(reply);
                const ReadJudged judged = judge_(read, area.topLeft());
                QMutexLocker lock(&mutex_);
                const int number = outcome_.reads++;
                if (judged.wrong > 0) {
                    ++outcome_.wrongReads;
                    if (outcome_.first.size() < 6)
                        outcome_.first << QStringLiteral("read %1: %2").arg(number).arg(judged.what);
                    if (judged.wrong > outcome_.worst) {
                        outcome_.worst = judged.wrong;
                        outcome_.worstRead = read;
                    }
                }
            } else {
                std::free(reply);
            }
            reads_.fetch_add(1);
            if (last) break;
            // A breath between reads for the app, the server and the compositor on a loaded
            // machine: each read is a whole picture of the area from the server.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        xcb_disconnect(c);
    }

    const QRect area_;
    const Judge judge_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> reads_{0};
    mutable QMutex mutex_;
    Outcome outcome_;
    std::thread reader_;
};

} // namespace vetra::test
