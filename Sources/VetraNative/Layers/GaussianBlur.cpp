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

// The weights are 16-bit fixed point and add up to 65536, so every partial sum of a channel
// is a whole number below 255 * 65536 < 2^24: single floats hold each exactly, whatever order
// they are added in, and eight of them go through one vector instruction.
constexpr int lanes = 8;

quint32 channel(float sum) { return quint32(std::clamp((int(sum) + 32768) >> 16, 0, 255)); }

// Sums `taps` rows of `count` lanes (a multiple of `lanes`), each `rowStep` after the last,
// weighted, into `acc`.
void accumulate(float* acc, const float* first, qsizetype rowStep, const float* weights, int taps,
                int count) {
    for (int j = 0; j < taps; ++j) {
        const float* in = first + j * rowStep;
        const float w = weights[j];
        for (int block = 0; block < count; block += lanes)
            for (int l = 0; l < lanes; ++l)
                acc[block + l] += in[block + l] * w;
    }
}

} // namespace

QImage gaussianBlur(const QImage& source, double sigma, BlurEdges edges) {
    QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull() || sigma < 0.2) return src;
    int radius = 0;
    const auto k = kernel(sigma, radius);
    const int taps = 2 * radius + 1;
    const std::vector<float> weights(k.begin(), k.end());
    const int w = src.width(), h = src.height();
    // Rows of each channel apart, a whole number of lanes wide.
    const int span = (w + lanes - 1) / lanes * lanes;
    const bool clamp = edges == BlurEdges::Clamp;

    // Across: each row's channels laid out with `radius` of edge each side (clear, or the
    // edge pixel repeated), then summed tap by tap; rounded to 8 bits, as a picture between
    // the passes would hold them.
    const int padded = span + 2 * radius;
    std::vector<float> line(size_t(4) * padded), acc(size_t(4) * span);
    std::vector<float> across(size_t(4) * h * span);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(src.constScanLine(y));
        for (int c = 0; c < 4; ++c) {
            float* l = line.data() + size_t(c) * padded;
            const int shift = 24 - 8 * c;
            const float first = clamp ? float((in[0] >> shift) & 0xff) : 0.f;
            const float last = clamp ? float((in[w - 1] >> shift) & 0xff) : 0.f;
            std::fill(l, l + radius, first);
            for (int x = 0; x < w; ++x)
                l[radius + x] = float((in[x] >> shift) & 0xff);
            std::fill(l + radius + w, l + padded, last);
        }
        std::fill(acc.begin(), acc.end(), 0.f);
        for (int c = 0; c < 4; ++c)
            accumulate(acc.data() + size_t(c) * span, line.data() + size_t(c) * padded, 1, weights.data(),
                       taps, span);
        for (int c = 0; c < 4; ++c) {
            float* out = across.data() + (size_t(c) * h + y) * span;
            const float* a = acc.data() + size_t(c) * span;
            for (int x = 0; x < span; ++x)
                out[x] = float(channel(a[x]));
        }
    }

    // Down: a whole row of sums at a time, each tap a row above or below (left out past the
    // edge when clear, the edge row again when repeated).
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0.f);
        for (int c = 0; c < 4; ++c) {
            const float* plane = across.data() + size_t(c) * h * span;
            float* a = acc.data() + size_t(c) * span;
            const int from = y - radius;
            if (from >= 0 && y + radius < h) {
                accumulate(a, plane + qsizetype(from) * span, span, weights.data(), taps, span);
                continue;
            }
            for (int j = 0; j < taps; ++j) {
                int row = from + j;
                if (row < 0 || row >= h) {
                    if (!clamp) continue;
                    row = std::clamp(row, 0, h - 1);
                }
                accumulate(a, plane + qsizetype(row) * span, 0, weights.data() + j, 1, span);
            }
        }
        auto* o = reinterpret_cast<quint32*>(out.scanLine(y));
        const float* a = acc.data();
        for (int x = 0; x < w; ++x)
            o[x] = (channel(a[x]) << 24) | (channel(a[span + x]) << 16) | (channel(a[2 * span + x]) << 8) |
                   channel(a[3 * span + x]);
    }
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
