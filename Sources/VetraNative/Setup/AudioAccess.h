#pragma once

#include <QObject>

#include <functional>

namespace vetra {

// Whether the app may record what the computer plays (the music bars' source).
enum class AudioPermissionState { granted, denied, notAsked, unknown };

// The permission as the music screen shows it; `setState` tells observers only on a change.
// Main thread only.
class AudioAccess : public QObject {
    Q_OBJECT
public:
    explicit AudioAccess(QObject* parent = nullptr) : QObject(parent) {}
    static AudioAccess& shared();

    AudioPermissionState state() const { return state_; }
    void setState(AudioPermissionState state);

    // Reads the permission from the music service. The service is not part of the app yet,
    // so the default answers `unknown`; the service fills this when it lands.
    static std::function<AudioPermissionState()> permissionSeam;
    static AudioPermissionState readPermission();

signals:
    void stateChanged();

private:
    AudioPermissionState state_ = AudioPermissionState::unknown;
};

} // namespace vetra
