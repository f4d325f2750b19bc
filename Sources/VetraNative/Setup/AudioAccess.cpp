#include "VetraNative/Setup/AudioAccess.h"

#include "VetraNative/Setup/Permissions.h"

namespace vetra {

using Setup::PermissionGrant;
using Setup::PermissionKind;

AudioPermissionState audioPermissionOf(const Setup::PermissionStates& states) {
    const auto it = states.constFind(PermissionKind::audio);
    if (it == states.constEnd()) return AudioPermissionState::unknown;
    switch (*it) {
    case PermissionGrant::granted:
        return AudioPermissionState::granted;
    case PermissionGrant::notAsked:
        return AudioPermissionState::notAsked;
    case PermissionGrant::denied:
        return AudioPermissionState::denied;
    case PermissionGrant::unavailable:
        return AudioPermissionState::unavailable;
    }
    return AudioPermissionState::unknown;
}

AudioAccess::AudioAccess(Permissions* source, QObject* parent) : QObject(parent), source_(source) {
    if (!source) return;
    state_ = audioPermissionOf(source->states());
    connect(source, &Permissions::statesChanged, this, [this] {
        if (source_) setState(audioPermissionOf(source_->states()));
    });
}


void AudioAccess::setState(AudioPermissionState state) {
    if (state == state_) return;
    state_ = state;
    emit stateChanged();
}

AudioPermissionState AudioAccess::readPermission() {
    if (!source_) return AudioPermissionState::unknown;
    source_->refresh();
    return audioPermissionOf(source_->states());
}

} // namespace vetra
