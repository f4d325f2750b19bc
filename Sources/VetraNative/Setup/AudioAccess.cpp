#include "VetraNative/Setup/AudioAccess.h"

namespace vetra {

std::function<AudioPermissionState()> AudioAccess::permissionSeam;

AudioAccess& AudioAccess::shared() {
    static auto* access = new AudioAccess();
    return *access;
}

void AudioAccess::setState(AudioPermissionState state) {
    if (state == state_) return;
    state_ = state;
    emit stateChanged();
}

AudioPermissionState AudioAccess::readPermission() {
    return permissionSeam ? permissionSeam() : AudioPermissionState::unknown;
}

} // namespace vetra
