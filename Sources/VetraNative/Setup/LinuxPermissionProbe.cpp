#include "VetraNative/Setup/PermissionProbe.h"

#include "VetraCore/Support/ChildProcess.h"
#include "VetraNative/Platform/X11Connection.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <pulse/pulseaudio.h>

namespace vetra {

using Setup::PermissionGrant;
using Setup::PermissionKind;

namespace {

constexpr int kBusTimeoutMs = 1500;
constexpr int kSoundTimeoutMs = 2000;

const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage callBus(const QDBusMessage& message) {
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kBusTimeoutMs);
}

bool notificationsAnswer() {
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    const auto reply = callBus(QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                              QStringLiteral("GetServerInformation")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// KDE's notification server tells whether notifications are inhibited through a property.
bool kdeInhibitionReadable() {
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    auto get = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << kNotifyService << QStringLiteral("Inhibited");
    const auto reply = callBus(get);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().typeId() == QMetaType::Bool;
}

bool gnomeBannersReadable() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return false;
    const auto run =
        ChildProcess::run(gsettings,
                          {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.notifications"),
                           QStringLiteral("show-banners")},
                          std::nullopt, std::nullopt, 2);
    const QString value = run.out.trimmed();
    return run.ok() && (value == QLatin1String("true") || value == QLatin1String("false"));
}

// One short-lived connection to the sound server, driven by its own main loop on the calling
// thread; every wait is bounded so a stuck server only costs the time-out.
class SoundCheck {
public:
    SoundCheck() {
        loop_ = pa_mainloop_new();
        ctx_ = pa_context_new(pa_mainloop_get_api(loop_), "Pindle setup");
        if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        ready_ = waitFor([this] {
                     const auto s = pa_context_get_state(ctx_);
                     return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
                 }) &&
                 pa_context_get_state(ctx_) == PA_CONTEXT_READY;
    }
    ~SoundCheck() {
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        pa_context_disconnect(ctx_);
        pa_context_unref(ctx_);
        pa_mainloop_free(loop_);
    }
    SoundCheck(const SoundCheck&) = delete;
    SoundCheck& operator=(const SoundCheck&) = delete;

    bool hasCaptureSource() {
        if (!ready_) return false;
        bool done = false, found = false;
        struct Ctx {
            bool* done;
            bool* found;
        } ctx{&done, &found};
        pa_operation* op = pa_context_get_source_info_list(
            ctx_,
            [](pa_context*, const pa_source_info* info, int eol, void* user) {
                auto* c = static_cast<Ctx*>(user);
                if (eol) {
                    *c->done = true;
                    return;
                }
                if (info && info->monitor_of_sink == PA_INVALID_INDEX) *c->found = true;
            },
            &ctx);
        if (!op) return false;
        waitFor([&] { return done; });
        pa_operation_cancel(op);
        pa_operation_unref(op);
        return found;
    }

    bool monitorOpens() {
        if (!ready_) return false;
        bool done = false;
        QByteArray sink;
        struct Ctx {
            bool* done;
            QByteArray* sink;
        } ctx{&done, &sink};
        pa_operation* op = pa_context_get_server_info(
            ctx_,
            [](pa_context*, const pa_server_info* info, void* user) {
                auto* c = static_cast<Ctx*>(user);
                if (info && info->default_sink_name) *c->sink = info->default_sink_name;
                *c->done = true;
            },
            &ctx);
        if (!op) return false;
        waitFor([&] { return done; });
        pa_operation_cancel(op);
        pa_operation_unref(op);
        if (sink.isEmpty()) return false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 44100, 1};
        stream_ = pa_stream_new(ctx_, "Pindle setup check", &spec, nullptr);
        if (!stream_) return false;
        const QByteArray monitor = sink + ".monitor";
        if (pa_stream_connect_record(stream_, monitor.constData(), nullptr, PA_STREAM_NOFLAGS) < 0)
            return false;
        waitFor([this] {
            const auto s = pa_stream_get_state(stream_);
            return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
        });
        return pa_stream_get_state(stream_) == PA_STREAM_READY;
    }

private:
    template <typename Done> bool waitFor(Done done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kSoundTimeoutMs) return false;
            pa_mainloop_prepare(loop_, 50 * 1000);
            pa_mainloop_poll(loop_);
            pa_mainloop_dispatch(loop_);
        }
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* ctx_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
};

class LinuxPermissionProbe final : public PermissionProbe {
public:
    explicit LinuxPermissionProbe(std::shared_ptr<X11Connection> x11) : x11_(std::move(x11)) {}
    PermissionGrant read(PermissionKind kind) override {
        auto answer = [](bool works) {
            return works ? PermissionGrant::granted : PermissionGrant::unavailable;
        };
        switch (kind) {
        case PermissionKind::calendar:
        case PermissionKind::reminders:
        case PermissionKind::speech:
            return PermissionGrant::unavailable;
        case PermissionKind::notifications:
            return answer(notificationsAnswer());
        case PermissionKind::microphone:
            return answer(SoundCheck().hasCaptureSource());
        case PermissionKind::audio:
            return answer(SoundCheck().monitorOpens());
        case PermissionKind::focus:
            return answer(kdeInhibitionReadable() || gnomeBannersReadable());
        case PermissionKind::accessibility:
            return answer(x11_->hasXTest());
        }
        return PermissionGrant::unavailable;
    }

private:
    std::shared_ptr<X11Connection> x11_;
};

} // namespace

std::unique_ptr<PermissionProbe> makeLinuxPermissionProbe(std::shared_ptr<X11Connection> x11) {
    return std::make_unique<LinuxPermissionProbe>(x11 ? std::move(x11) : X11Connection::shared());
}

} // namespace vetra
