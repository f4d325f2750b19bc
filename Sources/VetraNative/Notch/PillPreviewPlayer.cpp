#include "VetraNative/Notch/PillPreviewPlayer.h"

#include <cmath>
#include <QDateTime>

namespace vetra {

PillPreviewPlayer::PillPreviewPlayer(PillPreviewHost& host, std::function<double()> now, QObject* parent)
    : QObject(parent), host_(host), now_(std::move(now)) {
    if (!now_) now_ = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
    work_.setSingleShot(true);
    work_.setTimerType(Qt::PreciseTimer);
    connect(&work_, &QTimer::timeout, this, [this] { stepPreview(); });
}

void PillPreviewPlayer::preview(PillPreview::Setting setting) {
    if (!host_.hasIsland()) return;
    host_.setOffDesktop(false);
    if (host_.mode() == IslandMode::expanded) {
        // Only a panel the user had open comes back at the end; one that a preview still
        // playing opened is that preview's, and the new script opens it again if it wants.
        if (!opened_) reopen_ = true;
        opened_ = false;
        host_.collapse();
    }
    // One reading of the clock starts the run and times its first step: a second one, a
    // moment later on a slow machine, would cut that step short.
    const double now = now_();
    run_ = PillPreview::Run::of(setting, now);
    stepPreview(now);
}

void PillPreviewPlayer::stepPreview() { stepPreview(now_()); }

void PillPreviewPlayer::stepPreview(double now) {
    work_.stop();
    if (!run_) return;
    const auto demo = run_->demo(now);
    applyDemo(demo);
    if (!demo) {
        endPreview();
        return;
    }
    const auto next = run_->next(now);
    if (!next) {
        endPreview();
        return;
    }
    work_.start(static_cast<int>(std::max(std::ceil(*next - now), 0.0)));
}

void PillPreviewPlayer::applyDemo(const std::optional<PillPreview::Demo>& demo) {
    if (!host_.hasIsland()) return;
    host_.setDemo(demo);
    const bool tucked = demo && demo->tucked ? true : host_.awayTucked();
    host_.setIslandAway(host_.awayArmed(), tucked);

    if (demo && demo->peek) {
        if (!peek_ && host_.mode() != IslandMode::expanded) {
            peek_ = true;
            host_.showSamplePeek();
        }
    } else if (peek_) {
        peek_ = false;
        if (host_.mode() == IslandMode::peek && !host_.realPeekShowing()) host_.rest();
    }

    if (demo && demo->open) {
        if (!opened_ && host_.mode() != IslandMode::expanded) {
            opened_ = true;
            host_.expand();
        }
    } else if (opened_) {
        opened_ = false;
        if (host_.mode() == IslandMode::expanded && !reopen_) host_.collapse();
    }
}

void PillPreviewPlayer::endPreview() {
    work_.stop();
    run_.reset();
    applyDemo(std::nullopt);
    if (reopen_) {
        reopen_ = false;
        host_.expand();
    }
}

std::optional<int> PillPreviewPlayer::pendingMs() const {
    if (!work_.isActive()) return std::nullopt;
    return work_.interval();
}

} // namespace vetra
