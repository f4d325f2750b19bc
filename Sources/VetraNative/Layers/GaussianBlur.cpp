#include "VetraNative/Layers/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <QPointer>
#include <vector>

namespace vetra {

namespace {

std::vector<int> kernel(double sigma, int& radius) {
    radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> k(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        k[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += k[size_t(i + radius)];
    }
    // 16-bit fixed point weights that add up to exactly 65536.
    std::vector<int> out(k.size());
    int total = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        out[i] = int(std::lround(k[i] / sum * 65536));
        total += out[i];
    }
    out[size_t(radius)] += 65536 - total;
    return out;
}

// Blurs `count` runs of `length` pixels: run r starts at base + r * runStride and its
// pixels are `step` apart.
void blurRuns(const quint32* src, quint32* dst, int count, int length, qsizetype runStride, qsizetype step,
              const std::vector<int>& k, int radius, BlurEdges edges) {
    for (int r = 0; r < count; ++r) {
        const quint32* in = src + r * runStride;
        quint32* out = dst + r * runStride;
        for (int i = 0; i < length; ++i) {
            qint64 a = 0, red = 0, g = 0, b = 0;
            for (int j = -radius; j <= radius; ++j) {
                int x = i + j;
                if (x < 0 || x >= length) {
                    if (edges == BlurEdges::Transparent) continue;
                    x = std::clamp(x, 0, length - 1);
                }
                const quint32 px = in[x * step];
                const int w = k[size_t(j + radius)];
                a += qint64(px >> 24) * w;
                red += qint64((px >> 16) & 0xff) * w;
                g += qint64((px >> 8) & 0xff) * w;
                b += qint64(px & 0xff) * w;
            }
            auto ch = [](qint64 v) { return quint32(std::clamp<qint64>((v + 32768) >> 16, 0, 255)); };
            out[i * step] = (ch(a) << 24) | (ch(red) << 16) | (ch(g) << 8) | ch(b);
        }
    }
}

} // namespace

QImage gaussianBlur(const QImage& source, double sigma, BlurEdges edges) {
    QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull() || sigma < 0.2) return src;
    int radius = 0;
    const auto k = kernel(sigma, radius);
    const int w = src.width(), h = src.height();
    const qsizetype stride = src.bytesPerLine() / 4;
    QImage tmp(src.size(), QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    const auto* s = reinterpret_cast<const quint32*>(src.constBits());
    auto* t = reinterpret_cast<quint32*>(tmp.bits());
    auto* o = reinterpret_cast<quint32*>(out.bits());
    blurRuns(s, t, h, w, stride, 1, k, radius, edges);
    blurRuns(t, o, w, h, 1, stride, k, radius, edges);
    out.setDevicePixelRatio(source.devicePixelRatio());
    return out;
}

BlurQueue::BlurQueue(const QString& name, QObject* parent) : QObject(parent), queue_(name) {}

// Waits for the work that is running; results still on their way back are dropped.
BlurQueue::~BlurQueue() = default;

void BlurQueue::submit(std::function<QImage()> work, QObject* receiver, std::function<void(QImage)> done) {
    // Both guards are read only on the main thread, where the queue and the receiver live.
    QPointer<BlurQueue> self(this);
    QPointer<QObject> target(receiver);
    queue_.async([self, target, work = std::move(work), done = std::move(done)]() mutable {
        QImage result = work();
        SerialQueue::onMain([self, target, done = std::move(done), result = std::move(result)] {
            if (self && target) done(result);
        });
    });
}

void BlurQueue::blur(const QImage& image, double sigma, QObject* receiver, std::function<void(QImage)> done,
                     BlurEdges edges) {
    QImage copy = image.copy();
    submit([copy, sigma, edges] { return gaussianBlur(copy, sigma, edges); }, receiver, std::move(done));
}

} // namespace vetra
