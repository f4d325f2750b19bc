#pragma once

#include "VetraCore/Support/SerialQueue.h"

#include <functional>
#include <QImage>
#include <QObject>

namespace vetra {

// How a blur treats what lies outside the picture: transparent (edges fade out) or the
// edge pixels repeated (edges stay solid).
enum class BlurEdges { Transparent, Clamp };

// A separable Gaussian blur with standard deviation `sigma` in pixels (three sigmas of
// kernel each side). The result has the size of the source, premultiplied ARGB, with the
// source's device pixel ratio. A sigma below 0.2 returns the picture unchanged.
QImage gaussianBlur(const QImage& source, double sigma, BlurEdges edges = BlurEdges::Transparent);

// A serial queue for picture work (blurs and the like). Work runs in the order given;
// each result comes back on the main thread, and only while both the queue and
// `receiver` still exist.
class BlurQueue : public QObject {
    Q_OBJECT
public:
    explicit BlurQueue(const QString& name = QStringLiteral("pindle.blur"), QObject* parent = nullptr);
    ~BlurQueue() override;

    void submit(std::function<QImage()> work, QObject* receiver, std::function<void(QImage)> done);
    // Blurs a copy of `image` on the queue.
    void blur(const QImage& image, double sigma, QObject* receiver, std::function<void(QImage)> done,
              BlurEdges edges = BlurEdges::Transparent);

private:
    SerialQueue queue_;
};

} // namespace vetra
