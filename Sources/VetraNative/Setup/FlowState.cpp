#include "VetraNative/Setup/FlowState.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupRowActions.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QTimer>

namespace vetra {

FlowState::Deps FlowState::systemDeps(SetupModel& model) {
    Deps d;
    d.model = &model;
    d.permissions = &model.permissions();
    d.store = &VetraStore::shared();
    d.reduceMotion = [] { return ThemeController::shared().reduceMotion(); };
    d.reloadConnections = [](SetupModel& m) { m.reloadConnections(); };
    return d;
}

FlowState::FlowState(const std::optional<QString>& resume, ThemeName theme, Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), steps_(Setup::essentials()),
      current_(Setup::resumeAt(steps_, resume ? QVariant(*resume) : QVariant())), theme_(theme) {}

QString FlowState::mood() const {
    if (moodFlash_) return *moodFlash_;
    const auto step = Setup::stepById(steps_, current_);
    return step ? step->mood : QStringLiteral("happy");
}

bool FlowState::tall() const {
    return current_ == Setup::FlowStepId::hello || current_ == Setup::FlowStepId::ready;
}

void FlowState::later(int ms, std::function<void()> work) {
    if (deps_.later) return deps_.later(ms, std::move(work));
    // Owned by the flow: a flow that is gone fires nothing.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [timer, work = std::move(work)] {
        timer->deleteLater();
        work();
    });
    timer->start(ms);
}

void FlowState::store(Setup::FlowStepId step) {
    if (deps_.store) AppSettings(*deps_.store).setOnboardingStep(Setup::rawValue(step));
}

void FlowState::go(const Setup::NextStep& next) {
    if (moving_ || finished_) return;
    if (next.isFinale()) return finale();
    if (*next.step == current_) return;
    moving_ = true;
    current_ = *next.step;
    store(current_);
    if (deps_.model) {
        SetupModel* m = deps_.model;
        if (deps_.reloadConnections) deps_.reloadConnections(*m);
        QPointer<SetupModel> guard(m);
        [](QPointer<SetupModel> model) -> QCoro::Task<> {
            if (model) co_await model->refreshFacts();
        }(guard);
    }
    emit changed();
    later(stepMs, [this] { moving_ = false; });
}

void FlowState::goNext(const Setup::FlowStep& step) { go(Setup::nextStepId(steps_, step.id)); }

void FlowState::arrive() {
    if (!arrived_) {
        arrived_ = true;
        emit changed();
    }
    store(current_);
    if (!deps_.model) return;
    QPointer<FlowState> self(this);
    deps_.model->onSuccess = [self] {
        if (self) self->flash(QStringLiteral("celebrate"), 1.4);
    };
    deps_.model->onFail = [self] {
        if (self) self->flash(QStringLiteral("thinking"), 1.6);
    };
}

void FlowState::flash(const QString& mood, double seconds) {
    if (moodFlash_ != mood) {
        moodFlash_ = mood;
        emit changed();
    }
    later(int(seconds * 1000), [this, mood] {
        if (moodFlash_ != mood) return;
        moodFlash_.reset();
        emit changed();
    });
}

void FlowState::finale() {
    if (finished_) return;
    finished_ = true;
    moodFlash_ = QStringLiteral("celebrate");
    leaving_ = true;
    emit changed();
    const int d = deps_.reduceMotion && deps_.reduceMotion() ? 0 : leaveMs;
    later(int(d * 0.55), [this] { handoff(); });
    // The window goes as soon as the card is out: an empty window never lingers after it.
    later(d, [this] { done(); });
}

bool FlowState::isWorking(const Setup::FlowStep& step) const {
    switch (step.id) {
    case Setup::FlowStepId::permissions:
        return deps_.permissions && Setup::allAsked(deps_.permissions->states());
    case Setup::FlowStepId::shortcuts:
        return true;
    case Setup::FlowStepId::music:
        // System audio has no prompt of its own here: it counts once its monitor opens.
        return deps_.permissions &&
               Setup::grantOf(deps_.permissions->states(), Setup::PermissionKind::audio) ==
                   Setup::PermissionGrant::granted;
    default:
        break;
    }
    if (!deps_.model) return false;
    const Setup::State state{deps_.model->connections(), deps_.model->facts()};
    return Setup::isWorking(Setup::stepStatus(step, state));
}

FlowState::Action FlowState::nextAction(const Setup::FlowStep& step) {
    QPointer<FlowState> self(this);
    const auto goNextAction = [self, step] {
        if (self) self->goNext(step);
    };
    if (step.id == Setup::FlowStepId::shortcuts) return {QStringLiteral("Continue"), goNextAction, false};
    if (step.id == Setup::FlowStepId::permissions) {
        if (isWorking(step)) return {QStringLiteral("Continue"), goNextAction, false};
        Permissions* p = deps_.permissions;
        const auto ask = [p] {
            if (p) p->askAll();
        };
        if (p && p->asking()) return {QStringLiteral("Asking…"), ask, true};
        return {QStringLiteral("Allow all"), ask, false};
    }
    if (step.id == Setup::FlowStepId::music) {
        if (isWorking(step)) return {QStringLiteral("Continue"), goNextAction, false};
        Permissions* p = deps_.permissions;
        return {QStringLiteral("Allow"),
                [p] {
                    if (p) p->askAll();
                },
                false};
    }
    SetupModel* m = deps_.model;
    const Setup::State state = m ? Setup::State{m->connections(), m->facts()} : Setup::State{};
    const Setup::RowStatus status = Setup::stepStatus(step, state);
    if (step.id == Setup::FlowStepId::hello || step.id == Setup::FlowStepId::ready || Setup::isWorking(status))
        return {Setup::primaryLabel(step, status), goNextAction, false};
    if (!m || step.rows.isEmpty()) return {QStringLiteral("Continue"), goNextAction, false};
    if (step.anyRow) {
        bool busy = false;
        for (Setup::RowId row : step.rows) busy = busy || m->busy().contains(Setup::rawValue(row));
        QPointer<SetupModel> guard(m);
        const QList<Setup::RowId> rows = step.rows;
        return {QStringLiteral("Find them"),
                [guard, rows] {
                    if (!guard) return;
                    for (Setup::RowId row : rows)
                        if (const auto p = SetupRowActions::primary(row, *guard)) SetupRowActions::run(row, *p, *guard);
                },
                busy};
    }
    Setup::RowId chosen = step.rows.first();
    for (Setup::RowId row : step.rows)
        if (!Setup::isWorking(Setup::rowStatus(row, state))) {
            chosen = row;
            break;
        }
    const auto primary = SetupRowActions::primary(chosen, *m);
    if (!primary) return {QStringLiteral("Checking"), [] {}, true};
    QPointer<SetupModel> guard(m);
    const SetupRowActions::Primary p = *primary;
    return {p.label,
            [guard, chosen, p] {
                if (guard) SetupRowActions::run(chosen, p, *guard);
            },
            m->busy().contains(Setup::rawValue(chosen))};
}

} // namespace vetra
