// The shared context lives in its own unit so that code using only TileContext values
// does not pull the settings store in.
#include "VetraCore/Panel/TileContext.h"

#include "VetraCore/Store/AppSettings.h"

namespace vetra {

TileContext& TileContext::shared() {
    // Never released: hooks and timers may still point at it during shutdown.
    static TileContext* ctx = [] {
        auto* c = new TileContext(AppSettings().showBots());
        c->saveShowBots = [](bool on) { AppSettings().setShowBots(on); };
        return c;
    }();
    return *ctx;
}

} // namespace vetra
