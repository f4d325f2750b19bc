#include "VetraNative/Presence/PresenceController.h"

#include "VetraCore/Support/Text.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Presence/PresenceWords.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/RingPeekArt.h"
#include "VetraNative/Platform/DesktopNotifications.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/System/Visibility.h"

#include <QImage>
#include <QTimer>

namespace vetra {

PresenceController::PresenceController(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.setTimer) {
        QPointer<PresenceController> self(this);
        deps_.setTimer = [self](double ms, std::function<void()> action) {
            if (!self) return;
            QTimer::singleShot(int(ms), self, std::move(action));
        };
    }
    QPointer<PresenceController> self(this);
    queue_ = std::make_unique<NoticeQueue>(
        [self](const Notice& n) { return self ? self->show(n) : NoticeQueue::ShowResult::skip(); }, deps_.setTimer,
        450, 1500, 12);
    visibility_ = deps_.visibility;
    if (!visibility_) {
        Visibility::Deps v;
        v.screens = deps_.screens;
        v.offscreen = true; // it watches no window, only the screens
        ownVisibility_ = std::make_unique<Visibility>(std::move(v));
        visibility_ = ownVisibility_.get();
    }
    sleeping_ = visibility_->addListener([self] {
        if (self) self->applySleep();
    });
    applySleep();
}

bool PresenceController::screensAsleep() const { return !visibility_->state().screensOn; }

PresenceController::~PresenceController() = default;

void PresenceController::start(SessionStore& store) {
    if (store_) return;
    store_ = &store;
    QPointer<PresenceController> self(this);
    listening_ = store.addListener([self](const QList<LiveSession>& sessions) {
        if (self) self->observe(sessions);
    });
}

void PresenceController::observe(const QList<LiveSession>& sessions) {
    last_ = sessions;
    for (const Notice& n : presence_.observe(sessions)) {
        if (deps_.log) deps_.log(QStringLiteral("notice ") + rawValue(n.kind) + u' ' + n.title + QStringLiteral(": ") + n.sub);
        queue_->push(n);
    }
}

void PresenceController::drop(const Notice& notice, const QString& reason) {
    if (deps_.log)
        deps_.log(QStringLiteral("notice ") + rawValue(notice.kind) + u' ' + notice.title + QStringLiteral(" dropped: ") +
                  reason);
}

NoticeQueue::ShowResult PresenceController::show(const Notice& notice) {
    if (notice.kind == Notice::Kind::waiting && deps_.covers && deps_.covers(notice.id))
        return NoticeQueue::ShowResult::skip();
    if (!deps_.notch) return NoticeQueue::ShowResult::skip();
    if (deps_.notch->pillHidden()) {
        drop(notice, deps_.notch->hiddenReason());
        return NoticeQueue::ShowResult::skip();
    }
    if (deps_.quiets && deps_.quiets(notice)) {
        drop(notice, QStringLiteral("hidden from the pill"));
        return NoticeQueue::ShowResult::skip();
    }
    if (notice.kind != Notice::Kind::waiting && deps_.focusRunning && deps_.focusRunning()) {
        drop(notice, QStringLiteral("Focus is running"));
        return NoticeQueue::ShowResult::skip();
    }
    if (notice.kind != Notice::Kind::finished) return deps_.notch->peek(notice);
    for (const LiveSession& s : last_)
        if (s.id == notice.id) return finished(notice, s);
    return deps_.notch->peek(notice);
}

NoticeQueue::ShowResult PresenceController::finished(const Notice& notice, const LiveSession& session) {
    const QStringList files = PresenceWords::changedFiles(session.tail);
    PeekAsk ask;
    ask.title = notice.title;
    ask.sub = files.size() == 1  ? QStringLiteral("Changed ") + Text::quotedName(files.first())
              : files.size() > 1 ? QStringLiteral("Changed %1 files").arg(files.size())
                                 : notice.sub;
    ask.ms = 7000;
    ask.yes = QStringLiteral("Open");
    ask.no = QStringLiteral("See what changed");
    QPointer<PanelModel> model(deps_.model);
    QPointer<NotchController> notch(deps_.notch);
    ask.approve = [model, session] {
        if (model) model->askTerminal(session);
    };
    ask.deny = [model, notch, session] {
        if (model) {
            const PanelPlace from = model->place();
            model->request(PanelEntry::pet, std::nullopt, session.id);
            model->jump(from, PanelPlace::session(session.id));
        }
        if (notch) notch->expand();
    };
    ask.id = QStringLiteral("done:") + session.id;
    ask.other = [] {};
    ask.tone = NoticeGlow::Tone::done();
    ask.color = notice.color;
    if (deps_.leadImage) ask.image = deps_.leadImage(rawValue(session.agent));
    if (!deps_.ctx || !deps_.ctx->peekAsk(ask)) return NoticeQueue::ShowResult::skip();
    deps_.ctx->flash(Mood::happy, 7000);
    return NoticeQueue::ShowResult::shown(7000);
}

bool PresenceController::ring(const Ringing& ringing, const TimeState& state, RingAnswers answers) {
    if (!deps_.notch || !deps_.ctx || deps_.notch->pillHidden()) return false;
    if (deps_.ctx->panelOpen()) {
        deps_.ctx->selectTab(QStringLiteral("time"), true, true, true);
        return true;
    }
    const TimeTool::Words words = TimeTool::doneWords(ringing, state);
    const bool alarm = ringing.kind == Fired::Kind::alarm;
    const IslandLive::Kind kind = ringing.kind == Fired::Kind::focus    ? IslandLive::Kind::focus
                                  : ringing.kind == Fired::Kind::break_ ? IslandLive::Kind::break_
                                  : ringing.kind == Fired::Kind::timer  ? IslandLive::Kind::timer
                                                                         : IslandLive::Kind::ringing;
    PeekAsk ask;
    ask.title = words.title;
    ask.sub = words.body;
    ask.ms = 12000;
    ask.yes = QStringLiteral("Stop");
    ask.no = alarm ? QStringLiteral("Snooze") : QStringLiteral("+1 min");
    const auto a = std::make_shared<RingAnswers>(std::move(answers));
    ask.approve = [a] {
        if (a->stop) a->stop();
    };
    ask.deny = [a, alarm] {
        if (alarm) {
            if (a->snooze) a->snooze();
        } else if (a->more) {
            a->more(60000);
        }
    };
    ask.id = ringCardId;
    ask.other = ask.approve;
    // Escape stops it too, from whatever window has the keys, while the card stands.
    ask.escapable = true;
    ask.tone = NoticeGlow::Tone::clock(IslandLive::rawValue(kind));
    if (!alarm)
        ask.more = std::pair{QStringLiteral("+5 min"), std::function<void()>([a] {
                                 if (a->more) a->more(300000);
                             })};
    ask.color = QStringLiteral("#F27BB5");
    const QImage badge = RingPeekArt::image(kind, 36);
    if (!badge.isNull()) ask.image = std::make_shared<const QImage>(badge);
    return deps_.ctx->peekAsk(ask);
}

void PresenceController::ringEnded() {
    if (deps_.ctx) deps_.ctx->retractAsk(ringCardId);
}

void PresenceController::postAlarm(const QString& title, const QString& body, const QString& alarmId) {
    auto onPill = [this, title, body] {
        if (deps_.notch) deps_.notch->peekLine(title, body, 4000);
    };
    if (!deps_.notifications) return onPill();
    DesktopNotifications::Note note;
    note.title = title;
    note.body = body;
    note.urgent = true;
    note.actions = {{QStringLiteral("snooze"), QStringLiteral("Snooze")},
                    {QStringLiteral("stop"), QStringLiteral("Stop")},
                    {QStringLiteral("default"), QStringLiteral("Open")}};
    QPointer<PresenceController> self(this);
    deps_.notifications->post(
        note,
        [self, alarmId](const QString& action) {
            if (!self) return;
            if (action == QLatin1String("snooze") || action == QLatin1String("stop")) {
                if (self->deps_.alarmAction) self->deps_.alarmAction(alarmId, action);
            } else if (self->deps_.notch) {
                self->deps_.notch->expand();
            }
        },
        [self, onPill](bool taken) {
            // No notification service answered: the notice shows on the pill only.
            if (self && !taken) onPill();
        });
}

void PresenceController::applySleep() {
    if (deps_.notch) deps_.notch->setScreensAsleep(screensAsleep());
}

} // namespace vetra
