// What a click on a wing icon, the live line or a bubble beside the pill opens.
#include "VetraNative/Notch/NotchController.h"

#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"

#include <QPointer>

namespace vetra {

void NotchController::selectTab(const QString& id) {
    // The workspace screen, with the tile and its chip brought into view.
    if (deps_.ctx) deps_.ctx->selectTab(id, false, true, true);
}

void NotchController::wingClick(const std::optional<IslandHover>& part) {
    if (!island_) return;
    const bool today = deps_.todayShown && deps_.todayShown();
    const WingIcons::Click click = WingIcons::click(part, island_->liveRef(), today);
    switch (click.kind) {
    case WingIcons::Click::Kind::agent:
        return openSession(click.id);
    case WingIcons::Click::Kind::meeting:
        return openMeeting(click.id);
    case WingIcons::Click::Kind::music:
        return openBubble(PillFit::Bubble::music, std::nullopt);
    case WingIcons::Click::Kind::time:
        return openBubble(PillFit::Bubble::timer, std::nullopt);
    case WingIcons::Click::Kind::call:
        if (deps_.showCall) deps_.showCall();
        return;
    case WingIcons::Click::Kind::panel:
        return expand();
    }
}

void NotchController::openBubble(std::optional<PillFit::Bubble> kind, const std::optional<QString>& agent) {
    if (!island_ || has(IslandMode::expanded)) return;
    if (!kind) kind = island_->bubble();
    if (!kind) return;
    switch (*kind) {
    case PillFit::Bubble::agents: {
        std::optional<QString> id = agent;
        if (!id) id = island_->bubbleSession();
        if (!id) {
            const QStringList rank = island_->petRank();
            if (!rank.isEmpty()) id = rank.first();
        }
        if (id && deps_.model) {
            deps_.model->request(PanelEntry::pet, std::nullopt, *id);
            deps_.model->jump(deps_.model->place(), PanelPlace::session(*id));
        }
        return expand();
    }
    case PillFit::Bubble::music:
        selectTab(QStringLiteral("music"));
        return expand();
    case PillFit::Bubble::timer:
        if (const auto live = island_->liveRef()) {
            const bool today = deps_.todayShown && deps_.todayShown();
            const auto to = IslandLive::destination(live->kind, live->id, today);
            if (to.kind == IslandLive::Destination::Kind::meeting) return openMeeting(to.id);
            if (to.kind == IslandLive::Destination::Kind::time) selectTab(QStringLiteral("time"));
        }
        return expand();
    }
}

void NotchController::openSession(const QString& id) {
    if (deps_.model) {
        deps_.model->request(PanelEntry::pet, std::nullopt, id);
        deps_.model->jump(deps_.model->place(), PanelPlace::session(id));
    }
    expand();
}

void NotchController::moreFaces() {
    selectTab(QStringLiteral("summary"));
    if (deps_.model) deps_.model->jump(PanelPlace::pill(), PanelPlace::tab(QStringLiteral("summary")));
    expand();
}

void NotchController::openMeeting(const QString& id) {
    const bool today = deps_.todayShown && deps_.todayShown();
    const auto to = IslandLive::destination(IslandLive::Kind::meeting, id, today);
    if (to.kind != IslandLive::Destination::Kind::meeting) return;
    selectTab(to.tab);
    expand();
    QPointer<NotchController> self(this);
    deps_.timers->after(0.35, [self, row = to.id] {
        if (self && self->deps_.lightRow) self->deps_.lightRow(row);
    });
}

} // namespace vetra
