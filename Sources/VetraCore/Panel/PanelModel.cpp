#include "VetraCore/Panel/PanelModel.h"

#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"

#include <QPointer>

namespace vetra {

// The model's answer to the context's tab selection.
struct PanelModel::SelectTab final : TileContext::Tabs {
    SelectTab(TileContext& context, TileRegistry& tiles, RailHooks& hooks)
        : ctx(&context), registry(&tiles), rail(&hooks) {}
    TileContext* ctx;
    // The tiles may go before the model does.
    QPointer<TileRegistry> registry;
    RailHooks* rail;

    void selectTab(const QString& id, bool stay, bool revealTile, bool revealChip) override {
        Tile* tile = registry ? registry->tile(id) : nullptr;
        if (!tile) return;
        if (!stay && rail->requestWorkspace) rail->requestWorkspace();
        if (ctx->activeTab() != id) {
            ctx->setActiveTab(id);
            tile->selected(*ctx);
        }
        if (revealChip && rail->revealChip) rail->revealChip(id);
        if (revealTile && rail->revealTile) rail->revealTile(id);
    }
};

PanelModel::PanelModel(TileContext& ctx, TileRegistry& registry, RailHooks& rail, QObject* parent)
    : QObject(parent), ctx_(ctx), registry_(registry), rail_(rail) {
    std::weak_ptr<bool> alive = alive_;
    rail_.requestWorkspace = [this, alive] {
        if (alive.lock()) request(PanelEntry::tab);
    };
    selectTab_ = std::make_unique<SelectTab>(ctx_, registry_, rail_);
    ctx_.setTabs(selectTab_.get());
    ctx_.onShowing.add([this, alive] {
        if (!alive.lock() || ctx_.panelOpen()) return;
        origins_.reset();
        emit originsChanged();
    }).detach();
}

PanelModel::~PanelModel() {
    *alive_ = false;
    alive_.reset();
    // The context outlives the model: it keeps no answer of a model that is gone, and keeps
    // the answer of another model installed since.
    ctx_.dropTabs(selectTab_.get());
}

void PanelModel::setSelected(const std::optional<QString>& id) {
    if (id == selected_) return;
    selected_ = id;
    emit selectedChanged();
}

#define VETRA_GEOMETRY_SETTER(name, field)                                                                            \
    void PanelModel::name(double v) {                                                                                  \
        if (v == field) return;                                                                                        \
        field = v;                                                                                                     \
        emit geometryChanged();                                                                                        \
    }
VETRA_GEOMETRY_SETTER(setCutoutWidth, cutoutWidth_)
VETRA_GEOMETRY_SETTER(setWingWidth, wingWidth_)
VETRA_GEOMETRY_SETTER(setBarHeight, barHeight_)
VETRA_GEOMETRY_SETTER(setPanelWidth, panelWidth_)
#undef VETRA_GEOMETRY_SETTER

void PanelModel::setPinned(bool on) {
    if (on == pinned_) return;
    pinned_ = on;
    emit pinnedChanged(on);
}

PanelPlace PanelModel::place() const {
    if (!ctx_.panelOpen()) return PanelPlace::pill();
    switch (ctx_.screen().screen) {
    case PanelScreen::workspace:
        return PanelPlace::tab(ctx_.activeTab());
    case PanelScreen::agents:
        return selected_ ? PanelPlace::session(*selected_) : PanelPlace::agents();
    case PanelScreen::bots:
        return PanelPlace::bots();
    }
    return PanelPlace::pill();
}

std::optional<PanelModel::BackButton> PanelModel::backButton() const {
    auto target = origins_.button(place());
    if (!target) return std::nullopt;
    // Hidden tiles too: the place may be a tab the user has since hidden.
    const auto lookup = [this](const QString& id) -> std::optional<QString> {
        for (auto* t : registry_.all())
            if (t->spec().id == id) return t->spec().label;
        return std::nullopt;
    };
    return BackButton{*target, PanelOrigins::label(*target, lookup)};
}

void PanelModel::request(PanelEntry entry, std::optional<PanelScreen> want, const std::optional<QString>& sessionId) {
    const bool resets = entry == PanelEntry::toggle || entry == PanelEntry::key || entry == PanelEntry::shortcut ||
                        entry == PanelEntry::bots || entry == PanelEntry::tab;
    if (!restoring_ && resets) {
        origins_.reset();
        emit originsChanged();
    }
    const PanelScreenState current = ctx_.screen();
    const auto next = PanelScreens::route(current, entry, ctx_.panelOpen(), want, sessionId);
    if (next == current) return;
    ctx_.setScreen(next);
    if (!(current.screen == PanelScreen::agents && next.screen == PanelScreen::agents)) setSelected(std::nullopt);
    if (next.focus) {
        setSelected(next.focus);
        ctx_.setScreen(PanelScreens::focusTaken(next));
    }
}

bool PanelModel::swipeBack() {
    if (!selected_ || ctx_.screen().screen != PanelScreen::agents) return false;
    return back(false);
}

bool PanelModel::back(bool button) {
    const auto from = place();
    const auto target = origins_.pop(from, button);
    emit originsChanged();
    if (!target) return false;
    restoring_ = true;
    switch (target->kind) {
    case PanelPlace::Kind::tab:
        ctx_.selectTab(target->id, false, true, true);
        setSelected(std::nullopt);
        break;
    case PanelPlace::Kind::session:
        request(PanelEntry::pet, std::nullopt, target->id);
        break;
    case PanelPlace::Kind::pill:
        emit collapseAsked();
        break;
    case PanelPlace::Kind::bots:
        request(PanelEntry::bots);
        break;
    case PanelPlace::Kind::agents:
        if (ctx_.screen().screen != PanelScreen::agents) request(PanelEntry::toggle, PanelScreen::agents);
        setSelected(std::nullopt);
        break;
    }
    restoring_ = false;
    return true;
}

void PanelModel::jump(const PanelPlace& from, const PanelPlace& to) {
    origins_.jump(from, to);
    emit originsChanged();
}

void PanelModel::togglePin() {
    setPinned(!pinned_);
    ctx_.toast(pinned_ ? QStringLiteral("Staying open") : QStringLiteral("Closes when you leave"), 2.6);
}

} // namespace vetra
