#include "VetraNative/Theme/SvgPicture.h"
#include "VetraNative/Support/OnUseModule.h"

#include <QPainter>
#include <QSvgRenderer>

#include <type_traits>

namespace vetra {

VETRA_MODULE_ENTRY QImage vetra_draw_svg(const QByteArray& svg, int pixels, const SvgPicture::Look& look) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid() || pixels <= 0) return {};
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    if (look.antialias) p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity);
    QRectF box(0, 0, pixels, pixels);
    if (look.keepAspect) {
        QSizeF natural = renderer.defaultSize();
        natural.scale(pixels, pixels, Qt::KeepAspectRatio);
        box = QRectF((pixels - natural.width()) / 2, (pixels - natural.height()) / 2, natural.width(), natural.height());
    }
    renderer.render(&p, box);
    p.end();
    return out;
}
// The app takes the entry as this type.
static_assert(std::is_same_v<decltype(vetra_draw_svg), SvgPicture::Entry>);

} // namespace vetra
