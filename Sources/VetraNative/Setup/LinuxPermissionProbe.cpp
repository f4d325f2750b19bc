#include "VetraNative/Setup/PermissionProbe.h"

#include "VetraCore/Support/Env.h"

#include "VetraNative/Platform/DesktopFocus.h"
#include "VetraNative/Platform/DesktopNotifications.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Voice/SpeechRecognizer.h"

namespace vetra {

using Setup::PermissionGrant;
using Setup::PermissionKind;

namespace {

constexpr int kBusTimeoutMs = 1500;

class LinuxPermissionProbe final : public PermissionProbe {
public:
    LinuxPermissionProbe(std::shared_ptr<X11Connection> x11, std::shared_ptr<SoundServer> sound, QString desktop)
        : x11_(std::move(x11)), sound_(std::move(sound)), desktop_(std::move(desktop)) {}
    PermissionGrant read(PermissionKind kind) override {
        auto answer = [](bool works) {
            return works ? PermissionGrant::granted : PermissionGrant::unavailable;
        };
        switch (kind) {
        case PermissionKind::calendar:
        case PermissionKind::reminders:
            return PermissionGrant::unavailable;
        case PermissionKind::speech:
            // Recognition runs here, on the installed model; there is no permission to ask. It
            // hears through a microphone: without one there is nothing to recognise.
            return answer(PocketSphinxRecognizer::Model::installed().present() && sound_->hasCaptureSource());
        case PermissionKind::notifications:
            return answer(DesktopNotifications::serverAnswers(kBusTimeoutMs));
        case PermissionKind::microphone:
            return answer(sound_->hasCaptureSource());
        case PermissionKind::audio:
            return answer(sound_->outputMonitorOpens());
        case PermissionKind::focus:
            return answer(LinuxDesktopFocus::readable(desktop_, kBusTimeoutMs));
        case PermissionKind::accessibility:
            return answer(x11_->hasXTest());
        }
        return PermissionGrant::unavailable;
    }

private:
    std::shared_ptr<X11Connection> x11_;
    std::shared_ptr<SoundServer> sound_;
    QString desktop_;
};

} // namespace

std::unique_ptr<PermissionProbe> makeLinuxPermissionProbe(std::shared_ptr<X11Connection> x11,
                                                          std::shared_ptr<SoundServer> sound,
                                                          std::optional<QString> desktop) {
    return std::make_unique<LinuxPermissionProbe>(
        x11 ? std::move(x11) : X11Connection::shared(), sound ? std::move(sound) : PulseAudio::shared(),
        desktop ? *desktop : Env::value(QStringLiteral("XDG_CURRENT_DESKTOP")).value_or(QString()));
}

} // namespace vetra
