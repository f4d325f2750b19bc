#include "VetraNative/Notch/PillPreviewPlayer.h"

#include <cmath>
#include <QDateTime>

namespace vetra {

PillPreviewPlayer::PillPreviewPlayer(PillPreviewHost& host, std::function<double()> now, QObject* parent)
    : QObject(parent), m_host(host), m_now(std::move(now)) {
    if (!m_now) m_now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()); };
    m_work.setSingleShot(true);
    m_work.setTimerType(Qt::PreciseTimer);
    connect(&m_work, &QTimer::timeout, this, [this] { stepPreview(); });
}

void PillPreviewPlayer::preview(PillPreview::Setting setting) {
    if (!m_host.hasIsland()) return;
    m_host.setOffDesktop(false);
    if (m_host.mode() == IslandMode::expanded) {
        // Only a panel the user had open comes back at the end; one that a preview still
        // playing opened is that preview's, and the new script opens it again if it wants.
        if (!m_opened) m_reopen = true;
        m_opened = false;
        m_host.collapse();
    }
    m_run = PillPreview::Run::of(setting, m_now());
    stepPreview();
}

void PillPreviewPlayer::stepPreview() {
    m_work.stop();
    if (!m_run) return;
    const double now = m_now();
    const auto demo = m_run->demo(now);
    applyDemo(demo);
    if (!demo) {
        endPreview();
        return;
    }
    const auto next = m_run->next(now);
    if (!next) {
        endPreview();
        return;
    }
    m_work.start(static_cast<int>(std::max(std::ceil(*next - now), 0.0)));
}

void PillPreviewPlayer::applyDemo(const std::optional<PillPreview::Demo>& demo) {
    if (!m_host.hasIsland()) return;
    m_host.setDemo(demo);
    const bool tucked = demo && demo->tucked ? true : m_host.awayTucked();
    m_host.setIslandAway(m_host.awayArmed(), tucked);

    if (demo && demo->peek) {
        if (!m_peek && m_host.mode() != IslandMode::expanded) {
            m_peek = true;
            m_host.showSamplePeek();
        }
    } else if (m_peek) {
        m_peek = false;
        if (m_host.mode() == IslandMode::peek && !m_host.realPeekShowing()) m_host.rest();
    }

    if (demo && demo->open) {
        if (!m_opened && m_host.mode() != IslandMode::expanded) {
            m_opened = true;
            m_host.expand();
        }
    } else if (m_opened) {
        m_opened = false;
        if (m_host.mode() == IslandMode::expanded && !m_reopen) m_host.collapse();
    }
}

void PillPreviewPlayer::endPreview() {
    m_work.stop();
    m_run.reset();
    applyDemo(std::nullopt);
    if (m_reopen) {
        m_reopen = false;
        m_host.expand();
    }
}

std::optional<int> PillPreviewPlayer::pendingMs() const {
    if (!m_work.isActive()) return std::nullopt;
    return m_work.interval();
}

} // namespace vetra
