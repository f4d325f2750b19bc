#include "Support/RootScreen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegion>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace vetra::test {

namespace {

QRect screenRect(xcb_connection_t* c, xcb_window_t* root) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    *root = screen->root;
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

QImage rootFramebuffer(const QRect& wanted) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return {};
    }
    xcb_window_t root = XCB_NONE;
    const QRect whole = screenRect(c, &root);
    const QRect area = wanted.isEmpty() ? whole : wanted.intersected(whole);
    QImage out;
    if (!area.isEmpty()) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        // Depth 24 in 32-bit pixels, least significant byte first: Qt's RGB32 on this machine.
        if (reply && reply->depth == 24 &&
            xcb_get_image_data_length(reply) >= area.width() * area.height() * 4) {
            out = QImage(area.size(), QImage::Format_RGB32);
            const uint8_t* data = xcb_get_image_data(reply);
            for (int y = 0; y < area.height(); ++y)
                std::memcpy(out.scanLine(y), data + size_t(y) * area.width() * 4, size_t(area.width()) * 4);
        }
        std::free(reply);
    }
    xcb_disconnect(c);
    return out;
}

QImage settledFramebuffer(const QRect& area) {
    // The reads run the event loop between them: the program drawing may be this one.
    const auto pause = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 150) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1); // no spinning of a core the drawing needs
        }
    };
    QImage last = rootFramebuffer(area);
    for (int i = 0; i < 40; ++i) {
        pause();
        QImage now = rootFramebuffer(area);
        if (now == last) return now;
        last = now;
    }
    return last;
}

std::optional<QImage> xwdRoot(const QRect& wanted) {
    const QString xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
    if (xwd.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
    QProcess p;
    p.start(xwd, {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("xwd -root failed: %s", p.readAllStandardError().constData());
        return std::nullopt;
    }
    const QByteArray file = p.readAllStandardOutput();
    // The file's header: 25 big-endian 32-bit fields, the window's name after them.
    if (file.size() < 100) {
        qWarning("xwd -root wrote %d bytes", int(file.size()));
        return std::nullopt;
    }
    const auto field = [&](int i) { return qFromBigEndian<quint32>(file.constData() + 4 * i); };
    const quint32 headerSize = field(0), format = field(2), depth = field(3), width = field(4), height = field(5),
                  byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const qsizetype pixels = qsizetype(headerSize) + qsizetype(colours) * 12;
    if (format != 2 || depth != 24 || (bitsPerPixel != 32 && bitsPerPixel != 24) || file.size() < pixels + qsizetype(bytesPerLine) * height) {
        qWarning("xwd -root wrote an image this reader does not know: format %u, depth %u, %u bits a pixel, %d bytes",
                 format, depth, bitsPerPixel, int(file.size()));
        return std::nullopt;
    }
    QImage whole(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const uchar* line = reinterpret_cast<const uchar*>(file.constData() + pixels + qsizetype(y) * bytesPerLine);
        auto* to = reinterpret_cast<QRgb*>(whole.scanLine(int(y)));
        // Its own per-window path writes packed 24-bit pixels; the plain one 32-bit pixels.
        const quint32 bytes = bitsPerPixel / 8;
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = line + bytes * x;
            quint32 v = 0;
            for (quint32 b = 0; b < bytes; ++b)
                v |= quint32(p[b]) << (8 * (byteOrder == 0 ? b : bytes - 1 - b));
            to[x] = 0xff000000u | (v & 0xffffffu);
        }
    }
    return wanted.isEmpty() ? whole : whole.copy(wanted);
}

Strays strays(const QImage& image, const QPoint& origin, const QRegion& drawn, QRgb backdrop, int tolerance, int step) {
    Strays out;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step) {
            const QPoint at = origin + QPoint(x, y);
            if (drawn.contains(at)) continue;
            const QRgb pixel = image.pixel(x, y);
            if (near(pixel, backdrop, tolerance)) continue;
            if (out.count++ < 6)
                out.first << QStringLiteral("%1,%2 %3").arg(at.x()).arg(at.y()).arg(QColor(pixel).name());
        }
    return out;
}

double drawnShare(const QImage& image, const QPoint& origin, const QRegion& inside, QRgb backdrop, int tolerance,
                  int step) {
    int all = 0, drawn = 0;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step) {
            if (!inside.contains(origin + QPoint(x, y))) continue;
            ++all;
            if (!near(image.pixel(x, y), backdrop, tolerance)) ++drawn;
        }
    return all ? double(drawn) / all : 0;
}

} // namespace vetra::test
