#include "VetraNative/Notch/NotchController.h"

#include "VetraNative/Notch/NotchKeyboard.h"
#include "VetraNative/Notch/NotchPreviews.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"

#include "VetraCore/Notch/FirstRun.h"
#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <exception>
#include <utility>

namespace vetra {

namespace {
const QString kAsk = QStringLiteral("ask");
const QString kLine = QStringLiteral("line");
const QString kDevice = QStringLiteral("device");
} // namespace

bool EscapeKey::registerKey() {
    if (registered_) return true;
    try {
        registered_ = keys_.registerHotKey(QStringLiteral("Escape"), action_);
    } catch (const std::exception&) {
        registered_ = false;
    }
    return registered_;
}

void EscapeKey::unregister() {
    if (!registered_) return;
    registered_ = false;
    keys_.unregisterHotKey(QStringLiteral("Escape"));
}

NotchController::NotchController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), escape_(*deps_.keys, [this] { pressEscape(); }),
      askEscape_(*deps_.keys, [this] { escapeAsk(); }) {
    if (!deps_.timers) deps_.timers = std::make_unique<QtNotchTimers>();
    if (!deps_.now) deps_.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    if (!deps_.motion) deps_.motion = [] { return MotionSettings{}; };
    if (!deps_.headphonePeeks) deps_.headphonePeeks = [] { return true; };
    if (deps_.hideOverFullscreen) away_.hideOverFullscreen = deps_.hideOverFullscreen();
    if (deps_.hideWhileSharing) away_.hideWhileSharing = deps_.hideWhileSharing();
    if (!deps_.keyboard) ownKeyboard_ = std::make_unique<NotchKeyboard>(nullptr, true);
    keyboard_ = deps_.keyboard ? deps_.keyboard : ownKeyboard_.get();
}

NotchController::~NotchController() {
    pill_.reset();
    releaseOpenOnlyHooks();
    askEscape_.unregister();
    // Pending actions die with their timers before the fields they read.
    deps_.timers.reset();
}

void NotchController::setIsland(NotchIsland* island) {
    // A window rebuilt while the panel is open (a change of screens) comes with a new,
    // collapsed island: the open-only hooks, the open flag and the out-of-the-way state go
    // with the old one, and the new island opens again, so nothing stays held for a panel
    // that is no longer there.
    const bool wasOpen = has(IslandMode::expanded) || escape_.isRegistered() || clickAway_;
    if (island != island_ && wasOpen) {
        cancel(collapseWork_);
        releaseOpenOnlyHooks();
        reopen_ = true;
    }
    island_ = island;
    if (reopen_ && !island_) {
        if (deps_.ctx) deps_.ctx->setPanelOpen(false);
        const Away before = away_;
        away_.open = false;
        applyAway(before);
    }
    if (island_) island_->setTucked(away_.tucked(), away_.hasReason());
    // Every new island starts from the held files.
    if (island_) resetShelf();
    if (island_ && reopen_) {
        reopen_ = false;
        if (island_->mode() == IslandMode::expanded) island_->to(IslandMode::collapsed, false);
        expand();
    }
}

// The notch as the context's pill. The context may go before the notch does.
struct NotchController::ContextPill final : TileContext::Pill {
    ContextPill(NotchController& owner, TileContext& context) : notch(&owner), ctx(&context) {
        context.setPill(this);
    }
    ~ContextPill() {
        if (ctx) ctx->dropPill(this);
    }
    ContextPill(const ContextPill&) = delete;
    ContextPill& operator=(const ContextPill&) = delete;

    void peek(const QString& title, const QString& sub, double ms) override {
        notch->peekLine(title, sub, ms);
    }
    bool peekAsk(const PeekAsk& ask) override { return notch->peekAsk(ask); }
    void retractAsk(const QString& id) override { notch->retractAsk(id); }
    void collapse() override { notch->collapse(); }
    void flash(Mood mood, double ms) override {
        if (!notch->island_) return;
        notch->island_->setMood(mood);
        notch->island_->momentsMood(mood);
        // An earlier flash's end is left to run: the mood then settles early.
        QPointer<NotchController> self(notch);
        notch->deps_.timers->after(ms / 1000, [self] {
            if (self) self->updateVetra();
        });
    }
    void gesture(const QString& name) override {
        if (!ctx) return;
        if (name == QLatin1String("nod") || name == QLatin1String("wave") || name == QLatin1String("hey"))
            ctx->flash(Mood::happy, 900);
    }

    NotchController* notch;
    QPointer<TileContext> ctx;
};

void NotchController::wireContext() {
    if (!deps_.ctx) return;
    TileContext& ctx = *deps_.ctx;
    pill_ = std::make_unique<ContextPill>(*this, ctx);
    ctx.keyboard = keyboard_;
    // The panel's window made active while its key holds the keys: the card in view gets them
    // (an activation lands after the key is let go, when the card may only now be on screen).
    // Another program's window made active once the panel's had the keys (a click on it
    // beside a kept-open panel, the window manager's switcher) ends the panel's own hold: the
    // keys are the user's there now. The toolkit tells a window of ours losing the keys a
    // moment late, so only a loss after the panel's window has had them counts.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!now) {
            if (panelHadKeys_) panelLease_.end();
            return;
        }
        QWidget* home = panelLease_.held() && deps_.keysHome ? deps_.keysHome() : nullptr;
        if (home && home->window()->windowHandle() == now) panelHadKeys_ = true;
        keysToView();
    });
    // An input of the tile left behind is no longer on screen: the keys typed next must not
    // go to it. What the new tab gives the keys to takes them after the switch. An input on
    // the new tab's own card is in view already and keeps them (the assistant's box, whose
    // request makes its card the tab): the user goes on typing, or reads the reply by the keys.
    connect(&ctx, &TileContext::activeTabChanged, this, [this](const QString& id) {
        // The panel's own keys (its key opened it) stay, and go to the card now in view.
        const QObject* panelKeys = panelKeys_;
        keyboard_->endLeases(this, [id, panelKeys](const QObject* owner) {
            if (owner == panelKeys) return true;
            for (const QObject* o = owner; o; o = o->parent())
                if (const auto* card = qobject_cast<const TileFrame*>(o)) return card->tile().spec().id == id;
            return false;
        });
        keysToView();
    });
}

void NotchController::schedule(int& slot, double seconds, std::function<void()> action) {
    cancel(slot);
    int* where = &slot;
    slot = deps_.timers->after(seconds, [this, where, action = std::move(action)] {
        *where = 0;
        action();
    });
}

void NotchController::cancel(int& slot) {
    if (slot) deps_.timers->cancel(slot);
    slot = 0;
}

// ---- modes, hover and clicks

void NotchController::expand() {
    if (!island_ || island_->mode() == IslandMode::expanded) return;
    cancel(giveBackWork_);
    setOffDesktop(false);
    cancel(peekWork_);
    peekingId_.reset();
    if (deps_.preparePanel) deps_.preparePanel();
    island_->to(IslandMode::expanded, false);
    if (shelf_.summoned) shelfSend(ShelfPeekState::Event::of(ShelfPeekState::Event::Kind::dismiss));
    // The tiles, the clocks and the rail hear the panel open once its first frame is on
    // screen: what they start on hearing it would otherwise hold that frame back.
    if (deps_.afterFirstFrame) {
        // Open at once for whoever asks; heard once the frame is on screen.
        if (deps_.ctx) deps_.ctx->markPanelOpen();
        QPointer<NotchController> self(this);
        deps_.afterFirstFrame([self] {
            if (self) self->panelShown();
        });
    } else {
        panelShown();
    }
    dropAsk();
    if (deps_.offscreen) return;
    escape_.registerKey();
    if (!clickAway_ && deps_.watchClicks) {
        clickAway_ = true;
        QPointer<NotchController> self(this);
        deps_.watchClicks([self] {
            if (self) self->clickedAway();
        });
    }
    Away before = away_;
    away_.open = true;
    applyAway(before);
}

void NotchController::expandWithKeys() {
    expand();
    if (!has(IslandMode::expanded)) return;
    if (!panelKeys_) {
        panelKeys_ = new QObject(this);
        panelKeys_->setObjectName(QStringLiteral("vetra-panel-keys"));
    }
    if (!panelLease_.held()) {
        panelHadKeys_ = false;
        panelLease_ = keyboard_->takeKeyboard(panelKeys_);
    }
    keysToView();
}

void NotchController::keysToView() {
    if (!panelLease_.held() || !deps_.keysHome) return;
    QWidget* home = deps_.keysHome();
    if (!home) return;
    // Already on the card: the keys stay on the control the user walked to. A popover of the
    // panel (a form over a card) keeps them too.
    const QWidget* now = QApplication::focusWidget();
    if (now && (now == home || home->isAncestorOf(now) || now->window() != home->window())) return;
    QWidget* card = home;
    for (QWidget* w = home; w; w = w->parentWidget())
        if (qobject_cast<TileFrame*>(w)) card = w;
    if (now && card != home && card->isAncestorOf(now)) return;
    // Given by the keys, so the control shows its ring where Return will act.
    home->setFocus(Qt::TabFocusReason);
}

void NotchController::panelShown() {
    // A panel already closing again opens nothing.
    if (!island_ || island_->mode() != IslandMode::expanded) return;
    keysToView();
    if (deps_.ctx) deps_.ctx->setPanelOpen(true); // tells a panel marked open, or opens it
    if (deps_.tickClock) deps_.tickClock();
    if (deps_.railOpened) deps_.railOpened();
}

void NotchController::collapse() {
    if (!island_ || island_->mode() == IslandMode::collapsed) return;
    cancel(collapseWork_);
    // The keys go back as the panel starts to close, not once it has.
    keyboard_->endLeases(this);
    if (shelfShows() && !shelfDragging() && !peekingId_) showShelf();
    else island_->to(IslandMode::collapsed, false);
    releaseOpenOnlyHooks();
}

void NotchController::toRest() {
    if (!island_) return;
    if (shelfShows()) showShelf();
    else island_->to(IslandMode::collapsed, false);
}

void NotchController::releaseOpenOnlyHooks() {
    escape_.unregister();
    if (clickAway_) {
        clickAway_ = false;
        if (deps_.stopClicks) deps_.stopClicks();
    }
}

void NotchController::settled(IslandMode mode) {
    emit islandSettled(mode);
    if (mode == IslandMode::expanded) {
        cancel(giveBackWork_);
        peekedSinceRest_ = false;
        return;
    }
    if (mode == IslandMode::peek) {
        peekedSinceRest_ = true;
    } else if (std::exchange(peekedSinceRest_, false) && deps_.trimHeap) {
        // Back at rest after a peek: it is over, with what it drew and what the folded panel
        // rebuilt for the news it told; the freed pages go back at once.
        deps_.trimHeap();
    }
    releaseOpenOnlyHooks();
    // The fold of an open panel: what its views drew is let go after a while folded.
    if (deps_.ctx && deps_.ctx->panelOpen() && deps_.giveBack)
        schedule(giveBackWork_, deps_.giveBackAfter, [this] { deps_.giveBack(); });
    if (deps_.ctx) deps_.ctx->setPanelOpen(false);
    // A closed panel holds no keys for its tiles; the summoned shelf's own lease stays.
    keyboard_->endLeases(this);
    if (away_.open) {
        Away before = away_;
        away_.open = false;
        applyAway(before);
    }
}

void NotchController::pressEscape() {
    // The open popover or the active tile answers first (a field emptied, a form closed, an
    // edit asking before it throws anything away) and keeps the keys while it does: what the
    // user does next with the keys is still its answer. Only an Escape it lets pass gives
    // them back.
    if (deps_.escapeTaken && deps_.escapeTaken()) return;
    keyboard_->endLeases(this);
    if (deps_.model && deps_.model->back(false)) return;
    collapse();
}

void NotchController::clickedAway() {
    if (deps_.model && deps_.model->pinned()) return;
    collapse();
}

void NotchController::hover(const std::optional<IslandHover>& part) {
    if (offDesktop_) return;
    // Pointing at the tucked pill only brings it out; the next hover acts on the pill.
    if (away_.hasReason() && awayHover(part)) return;
    if (part && island_ && island_->asking()) return;
    if (shelfDragging()) return;
    if (part && !has(IslandMode::expanded) && deps_.otherMenuOpen && deps_.otherMenuOpen()) return;
    cancel(openWork_);

    const MotionSettings motion = deps_.motion();
    const bool free = !island_ || island_->mode() == IslandMode::collapsed || peekingId_ == kIcon ||
                      peekingId_ == kMusic;
    const auto decision = WingIcons::hover(part, free, peekingId_ == kIcon,
                                           motion.openWith != MotionSettings::OpenWith::click);
    if (decision.kind == WingIcons::Hover::Kind::show) {
        cancel(collapseWork_);
        passOver([this, icon = decision.icon] { showIconPeek(icon); });
        return;
    }
    const double closeAfter = closeAfterDelay(motion.closeAfter);
    if (!part) {
        if (decision.kind == WingIcons::Hover::Kind::close) return endIconPeek(closeAfter);
        if (has(IslandMode::peek) && island_->shelfPeek() && shelf_.rest == ShelfPeekState::Phase::collapsed &&
            !shelf_.summoned) {
            schedule(collapseWork_, 0.2, [this] { shelfSend(ShelfPeekState::Event::hover(false)); });
        } else if (peekingId_ == kMusic) {
            schedule(collapseWork_, 0.2, [this] { endMusicPeek(); });
        } else if (has(IslandMode::expanded) && !(deps_.model && deps_.model->pinned()) && !PanelPopovers::holdPanel()) {
            // A popover card or a menu of the panel floats outside it: pointing at it keeps
            // the panel.
            schedule(collapseWork_, closeAfter, [this] { collapse(); });
            island_->takePanelShot();
        }
        return;
    }
    cancel(collapseWork_);
    if (decision.kind == WingIcons::Hover::Kind::close) endIconPeek(closeAfter);
    switch (part->kind) {
    case IslandHover::Kind::bubble:
        return;
    case IslandHover::Kind::shelf:
        if (!has(IslandMode::expanded) && !peekingId_) {
            shelfSend(ShelfPeekState::Event::hover(true));
            return;
        }
        break;
    case IslandHover::Kind::music:
        if (!island_ || has(IslandMode::collapsed) || peekingId_ == kMusic || peekingId_ == kIcon ||
            shelfPeekShows()) {
            passOver([this] { showMusicPeek(); });
            return;
        }
        break;
    case IslandHover::Kind::icon:
    case IslandHover::Kind::panel:
        break;
    }
    if (!has(IslandMode::expanded)) openOnHover();
}

void NotchController::openOnHover() {
    const MotionSettings motion = deps_.motion();
    if (motion.openWith == MotionSettings::OpenWith::click) return;
    double delay = hoverOpenDelay(motion.hoverOpen);
    bool slowLook = false;
    if (deps_.professionalLook && deps_.professionalLook() && has(IslandMode::collapsed) &&
        (island_->restBare() || away_.tucked())) {
        delay = 0.35;
        slowLook = true;
    }
    if (!slowLook && motion.hoverOpen == MotionSettings::HoverOpen::instant) return expand();
    schedule(openWork_, delay, [this] { expand(); });
}

void NotchController::pillClick() {
    // An answered card that is on its way out takes no click: a click meant for its answer
    // (the second of a double click) would otherwise open the panel over the pointer, and the
    // open panel turns every later card away.
    if (peekingId_ == kAsk && asking_ && askingAnswered_) return;
    if (island_ && island_->asking() && asking_ && asking_->other) {
        island_->clearAsk();
        const auto other = asking_->other;
        answered();
        other();
        endPeek(0.3);
        return;
    }
    // A card that would know it was seen (a meeting's heads-up) was, by the hand that clicked
    // it: the panel that opens does not take it away unseen.
    if (peekingId_ == kAsk && asking_ && asking_->seen) markSeen();
    expand();
}

// ---- peeks

double NotchController::hoverOpenDelay(MotionSettings::HoverOpen value) {
    switch (value) {
    case MotionSettings::HoverOpen::instant: return 0;
    case MotionSettings::HoverOpen::tenth: return 0.1;
    case MotionSettings::HoverOpen::fifth: return 0.2;
    case MotionSettings::HoverOpen::longer: return 0.35;
    }
    return 0;
}

double NotchController::closeAfterDelay(MotionSettings::CloseAfter value) {
    switch (value) {
    case MotionSettings::CloseAfter::quick: return 0.2;
    case MotionSettings::CloseAfter::standard: return 0.4;
    case MotionSettings::CloseAfter::slow: return 0.7;
    case MotionSettings::CloseAfter::slowest: return 1.0;
    }
    return 0.4;
}

double NotchController::peekLength(MotionSettings::PeekLength value, int subLines) {
    const bool two = subLines > 1;
    switch (value) {
    case MotionSettings::PeekLength::short_: return two ? 2730 : 1690;
    case MotionSettings::PeekLength::standard: return two ? 4200 : 2600;
    case MotionSettings::PeekLength::long_: return two ? 6720 : 4160;
    }
    return two ? 4200 : 2600;
}

void NotchController::logNotice(const Notice& notice, bool waits, const QString& reason) {
    if (!deps_.log) return;
    deps_.log(QStringLiteral("notice ") + rawValue(notice.kind) + u' ' + notice.title + u' ' +
              (waits ? QStringLiteral("waits") : QStringLiteral("dropped")) + QStringLiteral(": ") + reason);
}

NoticeQueue::ShowResult NotchController::peek(const Notice& notice) {
    if (!island_) return NoticeQueue::ShowResult::skip();
    if (island_->mode() == IslandMode::expanded) {
        logNotice(notice, false, QStringLiteral("the panel is open"));
        return NoticeQueue::ShowResult::skip();
    }
    if (peekingId_ && *peekingId_ != kIcon) {
        logNotice(notice, true, QStringLiteral("peeking ") + *peekingId_);
        return NoticeQueue::ShowResult::busy();
    }
    if (shelfDragging()) {
        logNotice(notice, true, QStringLiteral("files dragging"));
        return NoticeQueue::ShowResult::busy();
    }
    if (island_->bubbleDragging()) {
        logNotice(notice, true, QStringLiteral("a bubble drag"));
        return NoticeQueue::ShowResult::busy();
    }
    const MotionSettings motion = deps_.motion();
    if (motion.peeks == MotionSettings::Peeks::asksOnly && notice.kind != Notice::Kind::waiting) {
        logNotice(notice, false, QStringLiteral("Peeks: Only asks"));
        return NoticeQueue::ShowResult::skip();
    }

    IslandView::PeekLine line;
    line.title = notice.title;
    line.sub = notice.sub;
    line.lines = notice.subLines() > 1 ? 2 : 1;
    line.color = notice.color;
    line.yes = QStringLiteral("Approve");
    line.no = QStringLiteral("Deny");
    line.tone = notice.kind == Notice::Kind::waiting    ? NoticeGlow::Tone::needsYou()
                : notice.kind == Notice::Kind::finished ? NoticeGlow::Tone::done()
                                                        : NoticeGlow::Tone::info();
    if (deps_.leadImage) {
        for (const LiveSession& s : sessions_) {
            if (s.id != notice.id) continue;
            if (const auto lead = deps_.leadImage(rawValue(s.agent))) line.image = *lead;
            break;
        }
    }
    island_->setPeek(line);
    island_->to(IslandMode::peek, false);
    if (notice.kind != Notice::Kind::waiting) {
        island_->setMood(Mood::happy);
        island_->momentsMood(Mood::happy);
    }
    peekingId_ = notice.id;
    const double ms = peekLength(motion.peekLength, notice.subLines());
    schedule(peekWork_, ms / 1000, [this] { noticeEnd(); });
    return NoticeQueue::ShowResult::shown(ms);
}

void NotchController::noticeEnd() {
    peekingId_.reset();
    if (has(IslandMode::peek)) toRest();
    updateVetra();
}

void NotchController::peekLine(const QString& title, const QString& sub, double ms) {
    if (!island_ || island_->mode() == IslandMode::expanded || peekingId_ || shelfDragging() || pillHidden() ||
        island_->bubbleDragging())
        return;
    IslandView::PeekLine line;
    line.title = title;
    line.sub = sub;
    line.lines = 1;
    line.color = QStringLiteral("#F27BB5");
    line.yes = QStringLiteral("Approve");
    line.no = QStringLiteral("Deny");
    island_->setPeek(line);
    island_->to(IslandMode::peek, false);
    peekingId_ = kLine;
    schedule(peekWork_, ms / 1000, [this] {
        peekingId_.reset();
        if (has(IslandMode::peek)) toRest();
    });
}

IslandView::PeekLine NotchController::deviceLine(const QString& name, const std::optional<DeviceBattery>& battery) {
    IslandView::PeekLine line;
    line.title = name;
    line.sub = Devices::connectedLine(battery);
    line.lines = 1;
    line.color = QStringLiteral("#8CCBFF");
    line.yes = QStringLiteral("Approve");
    line.no = QStringLiteral("Deny");
    line.tone = NoticeGlow::Tone::info();
    line.symbol = Devices::audioSymbol(name);
    return line;
}

void NotchController::peekDevice(const QString& name) {
    if (!deps_.headphonePeeks()) return;
    if (!island_ || island_->mode() == IslandMode::expanded || peekingId_ || shelfDragging() || pillHidden()) return;
    const QList<DeviceBattery> known = deps_.deviceBatteries ? deps_.deviceBatteries() : QList<DeviceBattery>();
    island_->setPeek(deviceLine(name, Devices::match(name, known)));
    island_->to(IslandMode::peek, false);
    island_->setMood(Mood::happy);
    island_->momentsMood(Mood::happy);
    peekingId_ = kDevice;
    // The batteries are read again for the device that just came; its levels replace the
    // first line while the peek still shows it.
    if (deps_.refreshDevices) {
        QPointer<NotchController> self(this);
        deps_.refreshDevices([self, name](const QList<DeviceBattery>& fresh) {
            if (!self || self->peekingId_ != kDevice || !self->has(IslandMode::peek)) return;
            if (const auto battery = Devices::match(name, fresh)) self->island_->setPeek(deviceLine(name, battery));
        });
    }
    const double ms = peekLength(deps_.motion().peekLength, 1) + 800;
    schedule(peekWork_, ms / 1000, [this] { noticeEnd(); });
}

void NotchController::endIconPeek(double seconds) {
    schedule(collapseWork_, seconds, [this] {
        if (peekingId_ != kIcon) return;
        peekingId_.reset();
        if (has(IslandMode::peek)) toRest();
    });
}

void NotchController::endMusicPeek() {
    if (peekingId_ != kMusic) return;
    peekingId_.reset();
    if (has(IslandMode::peek)) toRest();
}

void NotchController::tuckPeek() {
    if (peekingId_ == kAsk && asking_) {
        if (island_) island_->clearAsk();
        askEscape_.unregister();
        PeekAsk ask = *asking_;
        const bool wasAnswered = askingAnswered_;
        asking_.reset();
        askingAnswered_ = false;
        askingSeen_ = false;
        peekingId_.reset();
        cancel(peekWork_);
        cancel(seenWork_);
        // An answered card has nothing left to ask.
        if (!wasAnswered) holdAsk(ask);
        // The pill holds one card while it is away: what waited its turn is offered again.
        dropTurns();
        if (island_) island_->to(IslandMode::collapsed, false);
        return;
    }
    if (peekingId_) {
        cancel(peekWork_);
        peekingId_.reset();
        if (island_) island_->to(IslandMode::collapsed, false);
        return;
    }
    if (shelfDragging()) return;
    if (island_) island_->to(IslandMode::collapsed, false);
}

// ---- ask cards

bool NotchController::peekAsk(const PeekAsk& ask) {
    if (!island_) return false;
    if (pillHidden()) return holdAsk(ask);
    if (island_->bubbleDragging()) {
        QPointer<NotchController> self(this);
        deps_.timers->after(0.4, [self, ask] {
            if (self) self->peekAsk(ask);
        });
        return true;
    }
    if (island_->mode() == IslandMode::expanded) {
        if (!ask.urgent) return false;
        releaseOpenOnlyHooks();
    }
    // A card that must be seen waits for the one that still waits for its answer.
    if (ask.waits && owed()) {
        turns_.append(Held{ask, deps_.now() + ask.ms});
        return true;
    }
    cancel(peekWork_);
    cancel(seenWork_);
    std::optional<PeekAsk> previous = std::move(asking_);
    const bool previousAnswered = askingAnswered_ || askingSeen_;
    asking_.reset();

    IslandView::PeekLine line;
    line.title = ask.title;
    line.titleEnd = ask.titleEnd;
    line.sub = ask.sub;
    line.subKeepsEnd = ask.subKeepsEnd;
    line.lines = 2;
    line.color = ask.color;
    line.ask = true;
    line.yes = ask.yes;
    line.no = ask.no;
    line.tone = ask.tone;
    line.hold = ask.hold;
    // The app the ask is about leads the card (the file manager for a download, the calendar
    // for a meeting) where the ask brings no picture of its own.
    line.app = ask.app;
    if (ask.image) line.image = *ask.image;
    if (ask.more) line.more = ask.more->first;
    island_->setPeek(line);
    island_->to(IslandMode::peek, false);
    peekingId_ = kAsk;
    asking_ = ask;
    askingAnswered_ = false;
    askingSeen_ = false;
    // Alarms, timers and focus phases ring through clock-toned cards: the mascot marks them.
    if (ask.tone.kind == NoticeGlow::Tone::Kind::clock) island_->momentsEvent(MomentEvent::timerDone);

    QPointer<NotchController> self(this);
    island_->setAnswerHooks(
        [self](bool yes) {
            if (!self || !self->asking_ || self->askingAnswered_) return;
            const auto act = yes ? self->asking_->approve : self->asking_->deny;
            self->answered();
            if (act) act();
            if (self) self->endPeek(0.6);
        },
        [self] {
            if (!self || !self->asking_ || self->askingAnswered_) return;
            std::function<void()> act;
            if (self->asking_->more) act = self->asking_->more->second;
            self->answered();
            if (act) act();
            if (self) self->endPeek(0.6);
        });
    if (ask.escapable && !deps_.offscreen) askEscape_.registerKey();
    else askEscape_.unregister();
    endPeek(ask.ms / 1000, /*timedOut=*/true);
    if (ask.seen && ask.seenMs > 0 && ask.seenMs < ask.ms) {
        schedule(seenWork_, ask.seenMs / 1000, [this] {
            markSeen();
            nextTurn();
        });
    }
    // A card already answered has had its answer: it is never also told it was dropped.
    if (previous && !previousAnswered && previous->dropped) previous->dropped();
    if (ask.shown) ask.shown();
    return true;
}

void NotchController::answered() {
    const bool seenBefore = askingSeen_;
    askingAnswered_ = true;
    askingSeen_ = true;
    cancel(seenWork_);
    if (!seenBefore && asking_ && asking_->seen) asking_->seen();
}

void NotchController::markSeen() {
    if (!owed()) return;
    askingSeen_ = true;
    if (asking_->seen) asking_->seen();
}

bool NotchController::holdAsk(const PeekAsk& ask) {
    std::optional<Held> before = std::move(held_);
    held_ = Held{ask, deps_.now() + ask.ms};
    if (before && before->ask.dropped) before->ask.dropped();
    return true;
}

void NotchController::showHeld() {
    if (!held_) return;
    Held held = std::move(*held_);
    held_.reset();
    bringBack(held);
}

void NotchController::bringBack(const Held& held) {
    const double left = held.until - deps_.now();
    if (left >= 1500) {
        PeekAsk ask = held.ask;
        ask.ms = left;
        if (!peekAsk(ask) && held.ask.dropped) held.ask.dropped();
        return;
    }
    if (held.ask.dropped) held.ask.dropped();
}

void NotchController::nextTurn() {
    // The first that still has time enough takes the pill; the ones before it are dropped.
    while (!turns_.isEmpty() && !owed()) bringBack(turns_.takeFirst());
}

void NotchController::dropTurns() {
    const QList<Held> gone = std::exchange(turns_, {});
    for (const Held& turn : gone)
        if (turn.ask.dropped) turn.ask.dropped();
}

QStringList NotchController::waitingTurns() const {
    QStringList ids;
    for (const Held& turn : turns_)
        ids << turn.ask.id;
    return ids;
}

void NotchController::dropAsk() {
    // The open panel takes no card: what waited its turn is told so too, and offered again.
    dropTurns();
    if (!asking_) return;
    if (island_) island_->clearAsk();
    askEscape_.unregister();
    PeekAsk gone = std::move(*asking_);
    const bool wasAnswered = askingAnswered_ || askingSeen_;
    asking_.reset();
    askingAnswered_ = false;
    askingSeen_ = false;
    cancel(seenWork_);
    if (!wasAnswered && gone.dropped) gone.dropped();
}

void NotchController::endPeek(double seconds, bool timedOut) {
    schedule(peekWork_, seconds, [this, timedOut] {
        const std::function<void()> seen = timedOut && owed() ? asking_->seen : nullptr;
        if (island_) island_->clearAsk();
        askEscape_.unregister();
        peekingId_.reset();
        asking_.reset();
        askingAnswered_ = false;
        askingSeen_ = false;
        cancel(seenWork_);
        if (has(IslandMode::peek)) toRest();
        updateVetra();
        if (seen) seen();
        nextTurn();
    });
}

void NotchController::escapeAsk() {
    if (!asking_ || !asking_->other || askingAnswered_) return;
    if (island_) island_->clearAsk();
    const auto other = asking_->other;
    answered();
    other();
    endPeek(0);
}

void NotchController::retractAsk(const QString& id) {
    if (id.isEmpty()) return;
    if (held_ && held_->ask.id == id) held_.reset();
    turns_.removeIf([&](const Held& turn) { return turn.ask.id == id; });
    if (asking_ && asking_->id == id) {
        if (island_) island_->clearAsk();
        // Taken back: the asker needs no word of it.
        askingAnswered_ = true;
        cancel(seenWork_);
        endPeek(0);
    }
}

// ---- hiding

namespace {
// The reason the pill keeps out of the way, for the log; empty without one.
QString awayReason(const NotchController::Away& away) {
    if (away.meetingByHand) return QStringLiteral("meeting");
    if (away.sharing && away.hideWhileSharing && !away.shareWaived) return QStringLiteral("sharing");
    if (away.fullscreen && away.hideOverFullscreen) return QStringLiteral("fullscreen");
    return {};
}
} // namespace

// Tucking keeps the window: the island draws its tucked rest and watches the pointer while a
// reason holds. Only an unchosen desktop takes the window away.
void NotchController::applyAway(const Away& before) {
    // With no reason left the pointer has nothing to bring out, and the hover handler no
    // longer tells when it leaves: a flag kept from then would hold the pill out for good
    // once a reason comes again.
    if (!away_.hasReason()) away_.pointer = false;
    if (before == away_) return;
    if (island_) island_->setTucked(away_.tucked(), away_.hasReason());
    const QString reason = awayReason(away_);
    if (reason != awayReason(before) && deps_.log)
        deps_.log(QStringLiteral("out of the way: ") + (reason.isEmpty() ? QStringLiteral("back") : reason));
    if (away_.tucked() && !before.tucked() && has(IslandMode::peek)) tuckPeek();
    if (!away_.tucked() && before.tucked() && !offDesktop_) showHeld();
    if (!away_.hasReason()) cancel(awayPointerWork_);
}

bool NotchController::awayHover(const std::optional<IslandHover>& part) {
    cancel(awayPointerWork_);
    if (!part) {
        // The pill tucks again half a second after the pointer left, unless it comes back.
        if (away_.pointer) {
            schedule(awayPointerWork_, 0.5, [this] {
                const Away before = away_;
                away_.pointer = false;
                applyAway(before);
            });
        }
        return false;
    }
    if (!away_.tucked()) return false;
    const Away before = away_;
    away_.pointer = true;
    applyAway(before);
    return true;
}

void NotchController::showByHand() {
    if (!away_.hasReason()) return;
    const Away before = away_;
    away_.shownByHand = true;
    applyAway(before);
}

void NotchController::awaySettings(bool hideOverFullscreen, bool hideWhileSharing) {
    const Away before = away_;
    away_.hideOverFullscreen = hideOverFullscreen;
    away_.hideWhileSharing = hideWhileSharing;
    applyAway(before);
}

QString NotchController::hiddenReason() const {
    // The same phrases, in the same order, as a notice that cannot be seen is told.
    return NoticeSight::hidden(screensAsleep_, away_.tucked(), offDesktop_).value_or(QString());
}

void NotchController::setFullscreen(bool on) {
    if (on == away_.fullscreen) return;
    Away before = away_;
    away_.fullscreen = on;
    away_.shownByHand = false;
    applyAway(before);
}

void NotchController::toggleMeeting() {
    Away before = away_;
    if (away_.meetingOn()) {
        away_.meetingByHand = false;
        // Lifts the hide for the share that runs now; the next share hides the pill again.
        if (away_.sharing) away_.shareWaived = true;
    } else {
        away_.meetingByHand = true;
        away_.shownByHand = false;
    }
    applyAway(before);
    if (!away_.meetingByHand && !away_.hasReason())
        peekLine(QStringLiteral("Meeting mode off"), QStringLiteral("The pill and its peeks are back"), 1800);
}

// ---- mascot

void NotchController::updateVetra() {
    if (!island_) return;
    Mood mood = Mood::idle;
    for (const LiveSession& s : sessions_)
        if (s.activity == LiveActivity::waiting) mood = Mood::waiting;
    if (deps_.focusRunning && deps_.focusRunning()) mood = Mood::focused;
    island_->setMood(mood);
    island_->momentsMood(mood);
}

// The shelf under the notch and its keys are in NotchShelf.cpp.

} // namespace vetra
