#include "VetraNative/Panel/Tiles/TileEscape.h"

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"

#include <QApplication>
#include <QLineEdit>

namespace vetra {

namespace {

TileFrame* cardOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<TileFrame*>(w)) return frame;
    return nullptr;
}

} // namespace

bool TileEscape::answer(TileRegistry* tiles, TileContext& ctx) {
    if (PanelPopovers::shared().dismissAll()) return true;
    QWidget* keys = QApplication::focusWidget();
    if (tiles && ctx.screen().screen == PanelScreen::workspace) {
        // The card the keys are in, not the lit tab's: a sheet open on the card beside the
        // field stays open.
        Tile* tile = nullptr;
        if (TileFrame* card = cardOf(keys)) tile = tiles->tile(card->tile().spec().id);
        else tile = tiles->tile(ctx.activeTab());
        if (tile && tile->escape(ctx)) return true;
    }
    auto* line = qobject_cast<QLineEdit*>(keys);
    if (line && line->isVisible() && !line->isReadOnly() && !line->text().isEmpty()) {
        // As the user would empty it, so what follows the field's edits hears it.
        line->selectAll();
        line->del();
        return true;
    }
    return false;
}

} // namespace vetra
