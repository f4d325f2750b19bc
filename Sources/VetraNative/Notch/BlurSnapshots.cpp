#include "VetraNative/Notch/BlurSnapshots.h"

#include "VetraCore/Notch/Goo.h"
#include "VetraNative/Layers/ColorFilters.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Layers/LayerRenderer.h"

#include <memory>
#include <QPainter>
#include <QWidget>

namespace vetra::BlurSnapshots {

namespace {
BlurQueue& queue() {
    static BlurQueue* q = new BlurQueue(QStringLiteral("pindle.blur"));
    return *q;
}
} // namespace

QImage snapshot(const Layer& layer, const QRectF& rect, double scale, bool whole, double mediaTime) {
    const QSize px(int(rect.width() * scale), int(rect.height() * scale));
    if (px.width() < 1 || px.height() < 1) return {};
    const RenderContext context{mediaTime, true};
    if (whole) return LayerRenderer::renderImage(layer, rect, scale, context);
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.setTransform(QTransform::fromTranslate(-rect.x(), -rect.y()) * QTransform(1, 0, 0, -1, 0, rect.height()));
    const QRectF area(0, 0, px.width() / scale, px.height() / scale);
    for (const LayerPtr& sub : layer.sublayers()) {
        const LayerProperties shown = sub->presentation(mediaTime);
        if (shown.hidden || shown.opacity <= 0 || !sub->frame().intersects(rect)) continue;
        p.save();
        LayerRenderer::paint(p, *sub, context, area);
        p.restore();
    }
    p.end();
    return image;
}

QImage snapshot(QWidget* widget) {
    if (!widget || widget->width() <= 1 || widget->height() < 1) return {};
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

namespace {
// `image` (drawn at `scale`) blurred by `radius` points at `k` times its size, gained when
// `brighten`.
QImage blurredAt(const QImage& image, double scale, double k, double radius, bool brighten) {
    QImage work = k < 1 ? image.scaled(std::max(1, int(image.width() * k)), std::max(1, int(image.height() * k)),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        : image;
    work.setDevicePixelRatio(1);
    QImage out = gaussianBlur(work, k * radius * scale, BlurEdges::Clamp);
    const double gain = brighten ? radius / 3 + 1 : 1;
    if (gain != 1) out = applyColorMatrix(out, ColorMatrix::gain(gain));
    return out;
}
} // namespace

QImage blurred(const QImage& image, double scale, double radius, bool brighten) {
    // A 2x picture is blurred at one pixel per point: a quarter of the work.
    return blurredAt(image, scale, scale >= 2 ? 0.5 : 1, radius, brighten);
}

double smallScale(double scale, double radius) {
    double k = 1;
    while (radius * scale * k / 2 >= 1.5) k /= 2;
    return k;
}

QImage blurredSmall(const QImage& image, double scale, double radius, bool brighten) {
    return blurredAt(image, scale, smallScale(scale, radius), radius, brighten);
}

void blur(const QImage& image, double scale, bool brighten, QObject* receiver,
          std::function<void(QImage, QImage)> done, bool small) {
    const std::optional<BlurRadii> radii = MorphFade::radii();
    const double nearR = radii ? radii->near : 3, farR = radii ? radii->far : 8;
    // The two versions are two jobs of the serial queue; the second hands both over.
    auto nearShot = std::make_shared<QImage>();
    const QImage copy = image.copy();
    const auto version = small ? &blurredSmall : &blurred;
    queue().submit([copy, scale, nearR, brighten, version] { return version(copy, scale, nearR, brighten); }, receiver,
                   [nearShot](QImage near) { *nearShot = std::move(near); });
    queue().submit([copy, scale, farR, brighten, version] { return version(copy, scale, farR, brighten); }, receiver,
                   [nearShot, done = std::move(done)](QImage far) {
                       if (done) done(*nearShot, std::move(far));
                   });
}

} // namespace vetra::BlurSnapshots
