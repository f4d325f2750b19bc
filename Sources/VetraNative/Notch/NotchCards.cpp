#include "VetraNative/Notch/NotchCards.h"

#include "VetraNative/Approve/ApprovalPresenter.h"

#include "VetraNative/Support/BuildInfo.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Shell/Updater.h"

namespace vetra {

void NotchCardModel::setCard(std::optional<Card> card) {
    if (card == card_) return;
    card_ = std::move(card);
    emit changed();
}

void NotchCardModel::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    emit changed();
}

void NotchCardModel::setTop(double top) {
    if (top == top_) return;
    top_ = top;
    emit changed();
}

NotchCards::NotchCards(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)), model_(this) {
    if (!deps_.timers) deps_.timers = std::make_unique<QtNotchTimers>();
    if (!deps_.pillHeight) deps_.pillHeight = [] { return NotchLayout::pillHeight(); };
    if (!deps_.decide) deps_.decide = [](bool onboardedBefore) { return firstRunCards(onboardedBefore, false); };
}

NotchCards::Launch NotchCards::firstRunCards(bool onboardedBefore, bool welcomeHandedOff) {
    return FirstRun::launch(AppSettings(VetraStore::shared()), currentBuild(), onboardedBefore, welcomeHandedOff,
                            Updater::available(), WhatsNew::bundled());
}

qint64 NotchCards::currentBuild() { return BuildInfo::build(); }

NotchCards::~NotchCards() = default;

void NotchCards::firstLaunch(NotchController* notch, bool onboardedBefore) {
    if (deps_.headless || !notch) return;
    notch_ = notch;
    Launch launch = deps_.decide ? deps_.decide(onboardedBefore) : Launch{};
    queue_ = launch.queue;
    notes_ = launch.notes;
    const bool tourDue = !queue_.isEmpty() && queue_.first() == First::tour;
    deps_.timers->after(tourDue ? 1.2 : 1.5, [this] { advance(); });
}

void NotchCards::advance() {
    if (!notch_ || model_.card()) return;
    if (!queue_.isEmpty()) {
        switch (queue_.takeFirst()) {
        case First::tour:
            tour(notch_);
            break;
        case First::whatsNew:
            show(NotchCardModel::Card::whatsNew(notes_));
            break;
        case First::updates:
            show(NotchCardModel::Card::updates());
            break;
        }
        return;
    }
    // Once, after the first launch that follows a permission reset, behind that launch's cards.
    if (deps_.settings && deps_.settings->permissionsRecheck()) {
        deps_.settings->setPermissionsRecheck(false);
        if (deps_.openSetup) deps_.openSetup(QStringLiteral("permissions"));
    }
}

void NotchCards::tour(NotchController* notch) {
    if (!notch) return;
    notch_ = notch;
    // The tour follows the island until it ends; a tour started again follows it once.
    disconnect(following_);
    following_ = connect(notch, &NotchController::islandSettled, this, &NotchCards::settled);
    show(NotchCardModel::Card::tour(0));
}

void NotchCards::show(const NotchCardModel::Card& card) {
    if (!window_ && !windowTried_ && deps_.makeWindow) {
        windowTried_ = true;
        window_ = deps_.makeWindow(model_, *this);
    }
    model_.setCard(card);
    model_.setShown(false);
    place();
    if (window_) window_->orderFront();
    deps_.timers->after(0, [this] { model_.setShown(true); });
}

void NotchCards::remakeWindow() {
    if (!window_ || !deps_.makeWindow) return;
    window_.reset();
    window_ = deps_.makeWindow(model_, *this);
    if (!window_) return;
    place();
    if (model_.card()) window_->orderFront();
}

void NotchCards::place() {
    if (!window_ || !deps_.screen) return;
    const std::optional<QRectF> screen = deps_.screen();
    if (!screen) return;
    window_->moveTo(QPointF(screen->center().x() - windowWidth / 2, screen->top()));
    const double pill = deps_.pillHeight();
    double height = pill;
    if (notch_ && notch_->island()) {
        const double outline = notch_->island()->outlineHeight(notch_->island()->mode());
        if (outline > 0) height = outline;
    }
    model_.setTop(std::max(height, pill) + 10);
}

void NotchCards::go(const NotchCardModel::Card& card) {
    model_.setCard(card);
    place();
}

void NotchCards::settled(IslandMode mode) {
    if (model_.card() && model_.card()->isTour(0) && mode == IslandMode::expanded) {
        // The user pointed at the notch: the panel stays open for the next step.
        setPinned(true);
        go(NotchCardModel::Card::tour(1));
        return;
    }
    place();
}

void NotchCards::setPinned(bool on) {
    if (notch_ && notch_->panelModel()) notch_->panelModel()->setPinned(on);
}

void NotchCards::next() {
    if (!model_.card() || model_.card()->kind != NotchCardModel::Card::Kind::tour) return;
    switch (model_.card()->step) {
    case 0:
        setPinned(true);
        if (notch_) notch_->expand();
        go(NotchCardModel::Card::tour(1));
        break;
    case 1: {
        setPinned(false);
        if (notch_) notch_->collapse();
        go(NotchCardModel::Card::tour(2));
        QPointer<NotchCards> self(this);
        deps_.timers->after(0.45, [self] {
            if (self) self->practiceAsk();
        });
        break;
    }
    case 2:
        if (deps_.ctx) deps_.ctx->retractAsk(practiceId);
        go(NotchCardModel::Card::tour(3));
        break;
    default:
        finish(false);
        break;
    }
}

void NotchCards::practiceAsk() {
    if (!model_.card() || !model_.card()->isTour(2)) return;
    if (deps_.ctx) {
        // Worded and laid out as a real approval of Claude Code, so the one the user meets
        // later reads the same and has its buttons where this one had them.
        ApproveWire::Request practice;
        practice.agent = ApproveWire::Agent::claude;
        practice.tool = "Bash";
        practice.summary = "npm test";
        practice.cwd = "/pindle";
        QPointer<NotchCards> self(this);
        // Either answer only moves the tour on: nothing runs and nothing is stored.
        ApprovalPresenter::Answers answers;
        answers.decide = [self](bool) {
            if (self) self->practiceAnswer();
        };
        answers.terminal = [] {};
        PeekAsk ask = ApprovalPresenter::card(practice, practiceId, 60000, answers, nullptr);
        ask.sub = QStringLiteral("npm test · a practice ask, nothing runs");
        deps_.ctx->peekAsk(ask);
    }
    place();
}

void NotchCards::practiceAnswer() {
    QPointer<NotchCards> self(this);
    deps_.timers->after(0.5, [self] {
        if (self && self->model_.card() && self->model_.card()->isTour(2)) self->next();
    });
}

void NotchCards::chooseUpdate(UpdateChoice choice) {
    if (deps_.chooseUpdate) deps_.chooseUpdate(choice);
}

void NotchCards::finish(bool openSetup) {
    if (const auto& card = model_.card(); card && card->kind == NotchCardModel::Card::Kind::tour) {
        if (deps_.settings) deps_.settings->setTourSeen(true);
        if (card->step == 2 && deps_.ctx) deps_.ctx->retractAsk(practiceId);
        if (card->step == 1) {
            setPinned(false);
            if (notch_) notch_->collapse();
        }
    }
    disconnect(following_);
    hide([this] { advance(); });
    if (openSetup && deps_.openSetup) deps_.openSetup(QString());
}

void NotchCards::hide(std::function<void()> then) {
    if (!window_) {
        // Nothing to fade: the card goes at once and the flow carries on, so the queue
        // behind it never waits for a window that was never made.
        model_.setShown(false);
        model_.setCard(std::nullopt);
        if (then) then();
        return;
    }
    model_.setShown(false);
    deps_.timers->after(0.14, [this, then = std::move(then)] {
        if (window_) window_->orderOut();
        model_.setCard(std::nullopt);
        deps_.timers->after(0.35, then);
    });
}

} // namespace vetra
