#include "VetraNative/Theme/SvgPicture.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Support/OnUseModule.h"

namespace vetra {

QImage SvgPicture::draw(const QByteArray& svg, int pixels, const Look& look) {
    static SvgPicture::Entry* const drawn = [] {
        QString problem;
        auto* found = OnUseModule::entry<SvgPicture::Entry>(SvgPicture::module, SvgPicture::entry, &problem);
        if (!found) VLOG(QStringLiteral("icons: the SVG module could not be opened: ") + problem);
        return found;
    }();
    if (!drawn || pixels <= 0) return {};
    return drawn(svg, pixels, look);
}

} // namespace vetra
