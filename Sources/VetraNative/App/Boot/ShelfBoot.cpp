#include "VetraNative/App/Boot/ShelfBoot.h"

namespace vetra::ShelfBoot {

void start() {
    wirePlayLinkAsk();
    startClipboardWatcher();
}

// Seams: each fills in when its service joins the app.
void wirePlayLinkAsk() {}
void startClipboardWatcher() {}

} // namespace vetra::ShelfBoot
