#pragma once

#include "VetraCore/Setup/PermissionKinds.h"

#include <QObject>
#include <QPointer>

namespace vetra {

class Permissions;

// Whether the app may record what the computer plays (the music bars' source).
enum class AudioPermissionState { granted, denied, unavailable, notAsked, unknown };

// Linux puts up no prompt for system audio: the permissions model's check decides, which
// passes when the default output's monitor opens for recording. A check that fails (no sound
// server, or one that will not open the monitor) reads as unavailable, not as a refusal:
// nobody said no. Denied is kept for a desktop that does refuse; no answer yet is unknown.
AudioPermissionState audioPermissionOf(const Setup::PermissionStates& states);

// The permission as the music screen shows it; `setState` tells observers only on a change.
// It follows `source` (the permissions model), taking each new answer for system audio.
// Main thread only.
class AudioAccess : public QObject {
    Q_OBJECT
public:
    explicit AudioAccess(Permissions* source = nullptr, QObject* parent = nullptr);

    AudioPermissionState state() const { return state_; }
    // Whether recording the system's sound is refused, or there is nothing to record.
    bool deniesCapture() const {
        return state_ == AudioPermissionState::denied || state_ == AudioPermissionState::unavailable;
    }
    void setState(AudioPermissionState state);

    // The answer known now, and a fresh check started on the model, whose answer arrives
    // later through `setState`. Unknown when there is no model to ask.
    AudioPermissionState readPermission();

signals:
    void stateChanged();

private:
    QPointer<Permissions> source_;
    AudioPermissionState state_ = AudioPermissionState::unknown;
};

} // namespace vetra
