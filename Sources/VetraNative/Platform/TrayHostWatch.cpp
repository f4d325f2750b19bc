#include "VetraNative/Platform/TrayHostWatch.h"

#include "VetraNative/Platform/SniTrayWatch.h"
#include "VetraNative/Platform/XEmbedTrayWatch.h"

namespace vetra {

AnyTrayHost::AnyTrayHost(TrayHostWatch* first, TrayHostWatch* second, QObject* parent)
    : TrayHostWatch(parent), first_(first), second_(second) {
    for (TrayHostWatch* watch : {first, second})
        if (watch) connect(watch, &TrayHostWatch::changed, this, &TrayHostWatch::changed);
}

bool AnyTrayHost::present() const { return (first_ && first_->present()) || (second_ && second_->present()); }

std::optional<QColor> AnyTrayHost::iconColourHint() const {
    for (const auto& watch : {first_, second_})
        if (watch && watch->present())
            if (auto hint = watch->iconColourHint()) return hint;
    return std::nullopt;
}

AnyTrayHost& AnyTrayHost::desktop() {
    static AnyTrayHost* hosts = [] {
        auto* sni = new SniTrayWatch();
        auto* xembed = new XEmbedTrayWatch();
        auto* any = new AnyTrayHost(sni, xembed);
        sni->setParent(any);
        xembed->setParent(any);
        return any;
    }();
    return *hosts;
}

} // namespace vetra
