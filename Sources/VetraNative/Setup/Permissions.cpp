#include "VetraNative/Setup/Permissions.h"

#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Setup/AudioAccess.h"

#include <QPointer>

namespace vetra {

using Setup::PermissionGrant;
using Setup::PermissionKind;
using Setup::PermissionStates;

namespace {

PermissionStates readAll(PermissionProbe& probe) {
    PermissionStates states;
    for (PermissionKind kind : Setup::allPermissionKinds())
        states.insert(kind, probe.read(kind));
    return states;
}

} // namespace

bool readByTheDay(PermissionKind kind) { return kind == PermissionKind::calendar || kind == PermissionKind::reminders; }

std::optional<PermissionGrant> knownGrant(PermissionKind kind, const DayView& day,
                                          const std::optional<QString>& recogniser) {
    switch (kind) {
    case PermissionKind::calendar:
        return Setup::grantOf(Setup::desktopSourceFact(day.source(DaySourceId::calendar)));
    case PermissionKind::reminders:
        return Setup::grantOf(Setup::desktopSourceFact(day.source(DaySourceId::reminders)));
    case PermissionKind::speech:
        return recogniser && !recogniser->isEmpty() ? PermissionGrant::granted : PermissionGrant::unavailable;
    default:
        break;
    }
    return std::nullopt;
}

Permissions::Permissions(std::unique_ptr<PermissionProbe> probe, QObject* parent)
    : QObject(parent), probe_(std::move(probe)),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("app.pindle.permissions"))) {}

Permissions::~Permissions() {
    // What follows this model hears no more of it.
    audio_.reset();
}

std::unique_ptr<Permissions> Permissions::forDesktop() {
    auto model = std::make_unique<Permissions>(makeLinuxPermissionProbe());
    // Until a run hands its day, the known answers read an empty day.
    Permissions* self = model.get();
    model->known = [self](PermissionKind kind) {
        return knownGrant(kind, DayView::empty(), self->recogniser ? self->recogniser() : std::nullopt);
    };
    return model;
}

std::optional<bool> Permissions::answered(PermissionKind kind) const {
    if (!states_.contains(kind)) return std::nullopt;
    const PermissionGrant g = states_.value(kind);
    if (g == PermissionGrant::granted) return true;
    if (g == PermissionGrant::unavailable) return false;
    return std::nullopt;
}

AudioAccess& Permissions::audio() {
    if (!audio_) audio_ = std::make_unique<AudioAccess>(this);
    return *audio_;
}

void Permissions::useDay(DayService& day) {
    QPointer<DayService> seen(&day);
    known = [this, seen](PermissionKind kind) {
        return knownGrant(kind, seen ? seen->view() : DayView::empty(), recogniser ? recogniser() : std::nullopt);
    };
    QObject::disconnect(dayWatch_);
    dayWatch_ = QObject::connect(&day, &DayService::viewChanged, this, &Permissions::settle);
    fetchKnown = [seen] {
        // The task runs to its end on its own, and ends early when the run's day goes.
        if (seen && seen->view().fetchedAt <= 0)
            [](QPointer<DayService> day) -> QCoro::Task<> {
                if (day) co_await day->refresh(false);
            }(seen);
    };
}

void Permissions::refresh(std::function<void()> done) {
    ++refreshes_;
    if (fetchKnown) fetchKnown();
    QPointer<Permissions> self(this);
    auto probe = probe_;
    queue_->async([self, probe, done = std::move(done)] {
        PermissionStates states = readAll(*probe);
        SerialQueue::onMain([self, states, done] {
            if (!self) return;
            self->setStates(states);
            if (done) done();
        });
    });
}

void Permissions::check(PermissionKind kind, std::function<void(PermissionGrant)> done) {
    QPointer<Permissions> self(this);
    auto probe = probe_;
    queue_->async([self, probe, kind, done = std::move(done)] {
        const PermissionGrant grant = probe->read(kind);
        SerialQueue::onMain([self, kind, grant, done] {
            if (!self) return;
            PermissionStates states = self->states_;
            states.insert(kind, grant);
            self->setStates(states);
            if (done) done(grant);
        });
    });
}

void Permissions::askAll(std::function<void()> done) {
    if (asking_) return;
    setAsking(true);
    QPointer<Permissions> self(this);
    auto probe = probe_;
    queue_->async([self, probe, done = std::move(done)] {
        PermissionStates states = readAll(*probe);
        for (PermissionKind kind : Setup::allPermissionKinds()) {
            if (Setup::grantOf(states, kind) != PermissionGrant::notAsked) continue;
            probe->ask(kind);
            states = readAll(*probe);
        }
        SerialQueue::onMain([self, states, done] {
            if (!self) return;
            self->setStates(states);
            self->setAsking(false);
            if (done) done();
        });
    });
}

void Permissions::setStates(const PermissionStates& read) {
    PermissionStates states = read;
    QSet<PermissionKind> checking;
    if (known)
        for (PermissionKind kind : Setup::allPermissionKinds()) {
            if (const auto grant = known(kind)) {
                states.insert(kind, *grant);
            } else if (readByTheDay(kind)) {
                // Only the day reads the calendar store: until it has, the kind is still being
                // checked, never "not available" on the probe's word.
                states.remove(kind);
                checking.insert(kind);
            }
        }
    // Speech to text hears through the microphone: with none on the sound server there is
    // nothing to recognise, whatever model is installed.
    if (states.value(PermissionKind::speech) == PermissionGrant::granted &&
        states.value(PermissionKind::microphone, PermissionGrant::granted) == PermissionGrant::unavailable)
        states.insert(PermissionKind::speech, PermissionGrant::unavailable);
    if (states == states_ && checking == checking_) return;
    states_ = states;
    checking_ = checking;
    emit statesChanged();
}

void Permissions::setAsking(bool asking) {
    if (asking == asking_) return;
    asking_ = asking;
    emit askingChanged();
}

} // namespace vetra
