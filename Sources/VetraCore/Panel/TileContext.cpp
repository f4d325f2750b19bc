#include "VetraCore/Panel/TileContext.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vetra {

TileContext::TileContext(bool showBots, QObject* parent) : QObject(parent), showBots_(showBots) {}

TileContext::~TileContext() = default;

void TileContext::dropPill(const Pill* pill) {
    if (pill_ == pill) pill_ = nullptr;
}

void TileContext::dropTabs(const Tabs* tabs) {
    if (tabs_ == tabs) tabs_ = nullptr;
}

void TileContext::dropTiles(const Tiles* tiles) {
    if (tiles_ == tiles) tiles_ = nullptr;
}

void TileContext::peek(const QString& title, const QString& sub, double ms) {
    if (pill_) pill_->peek(title, sub, ms);
}

bool TileContext::peekAsk(const PeekAsk& ask) {
    return pill_ && pill_->peekAsk(ask);
}

void TileContext::retractAsk(const QString& id) {
    if (pill_) pill_->retractAsk(id);
}

void TileContext::flash(Mood mood, double ms) {
    if (pill_) pill_->flash(mood, ms);
}

void TileContext::gesture(const QString& name) {
    if (pill_) pill_->gesture(name);
}

void TileContext::collapse() {
    if (pill_) pill_->collapse();
}

void TileContext::selectTab(const QString& id, bool stay, bool revealTile, bool revealChip) {
    if (tabs_) tabs_->selectTab(id, stay, revealTile, revealChip);
}

QList<Tile*> TileContext::visibleTiles() const {
    return tiles_ ? tiles_->visibleTiles() : QList<Tile*>{};
}

void TileContext::rearrangeTiles() {
    if (tiles_) tiles_->rearrange();
}

void TileContext::setActiveTab(const QString& id) {
    if (activeTab_ == id) return;
    activeTab_ = id;
    emit activeTabChanged(id);
}

void TileContext::setToastText(const std::optional<QString>& text) {
    if (toastText_ == text) return;
    toastText_ = text;
    emit toastTextChanged();
}

void TileContext::notifyShowing() {
    onShowing.call();
}

void TileContext::markPanelOpen() {
    if (panelOpen_) return;
    panelOpen_ = true;
    openUntold_ = true;
    nextStretch();
}

void TileContext::tellPanelOpen() {
    if (openUntold_) setPanelOpen(true);
}

void TileContext::setPanelOpen(bool open) {
    bool marked = false; // this opening's stretch began at its mark
    if (openUntold_) {
        // Marked open and not told: telling it now, or ending it as quietly as it began.
        openUntold_ = false;
        if (!open) {
            panelOpen_ = false;
            nextStretch();
            return;
        }
        panelOpen_ = false;
        marked = true;
    }
    if (panelOpen_ == open) return;
    panelOpen_ = open;
    if (!marked) nextStretch();
    emit panelOpenChanged(open);
    const QList<Tile*> tiles = visibleTiles();
    for (Tile* tile : tiles) {
        if (!tile) continue;
        if (open)
            tile->panelOpened(*this);
        else
            tile->panelClosed(*this);
    }
    if (!open) hideToast();
    notifyShowing();
}

void TileContext::hideToast() {
    if (toastWork_) {
        toastWork_->stop();
        toastWork_->deleteLater();
        toastWork_ = nullptr;
    }
    toastIn_.reset();
    setToastText(std::nullopt);
}

void TileContext::nextStretch() {
    ++stretch_;
    // A late result's toast lasts no longer than the stretch it was asked in.
    if (toastIn_) hideToast();
}

void TileContext::setScreen(const PanelScreenState& state) {
    const PanelScreenState settled = PanelScreens::settle(state, showBots_);
    if (settled == screen_) return;
    screen_ = settled;
    emit screenChanged();
    notifyShowing();
}

void TileContext::setShowBots(bool on) {
    if (showBots_ == on) return;
    showBots_ = on;
    emit showBotsChanged(on);
    setScreen(screen_);
    rearrangeTiles();
}

void TileContext::setHears(bool hears) {
    if (hears_ == hears) return;
    hears_ = hears;
    emit hearsChanged(hears);
}

void TileContext::setSoundServer(const std::optional<bool>& answered) {
    if (soundServer_ == answered) return;
    soundServer_ = answered;
    emit soundServerChanged();
}

void TileContext::setFocusMode(bool on) {
    if (focusMode_ != on) {
        focusMode_ = on;
        emit focusModeChanged(on);
    }
    emit focusModeSet(on);
}

void TileContext::toast(const QString& text, double seconds) {
    toastIn_.reset();
    if (toastWork_) {
        toastWork_->stop();
        toastWork_->deleteLater();
    }
    setToastText(text);
    auto* work = new QTimer(this);
    work->setSingleShot(true);
    QPointer<TileContext> self(this);
    connect(work, &QTimer::timeout, this, [self, work] {
        if (!self) return;
        if (self->toastWork_ == work) {
            self->toastWork_ = nullptr;
            work->deleteLater();
        }
        self->toastIn_.reset();
        self->setToastText(std::nullopt);
    });
    toastWork_ = work;
    work->start(static_cast<int>(std::max(0.0, seconds * 1000.0)));
}

void TileContext::toastIn(quint64 asked, const QString& text, double seconds) {
    if (asked != stretch_) return;
    toast(text, seconds);
    toastIn_ = asked;
}

} // namespace vetra
