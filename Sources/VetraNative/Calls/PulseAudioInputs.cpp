#include "VetraNative/Calls/CallSystem.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/ListenerList.h"

#include <map>
#include <mutex>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <pulse/pulseaudio.h>

namespace vetra {

namespace {

QString prop(pa_proplist* list, const char* key) {
    const char* v = list ? pa_proplist_gets(list, key) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// PulseAudio's client API on its own threaded main loop. Every callback of the loop's thread
// only copies facts and hands them to the main thread, where the cache lives and listeners run.
class PulseAudioInputs final : public QObject, public AudioInputs {
public:
    PulseAudioInputs() {
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, [this] { connectServer(); });
    }
    ~PulseAudioInputs() override { disconnectServer(); }

    void start() override {
        if (started_) return;
        started_ = true;
        connectServer();
    }

    QString defaultInput() const override { return default_; }
    bool deviceRunning(const QString& device) const override { return running_.value(device, false); }
    QList<Capture> captures() const override { return captures_.values(); }

    Subscription onDefaultInputChanged(std::function<void()> l) override {
        return defaultListeners_.add(std::move(l));
    }
    Subscription onCapturesChanged(std::function<void()> l) override {
        return captureListeners_.add(std::move(l));
    }
    Subscription onDeviceChanged(const QString& device, std::function<void()> l) override {
        return deviceListeners_.add([device, l = std::move(l)](const QString& changed) {
            if (changed == device) l();
        });
    }

private:
    // ---- main thread --------------------------------------------------------------------
    void connectServer() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pindle");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "vetra.native");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Pindle", props);
        pa_proplist_free(props);
        if (!context_) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
            return;
        }
        pa_context_set_state_callback(context_, &PulseAudioInputs::stateCallback, this);
        pa_context_set_subscribe_callback(context_, &PulseAudioInputs::subscribeCallback, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFAIL, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0) {
            VLOG(QStringLiteral("calls: no sound server"));
            disconnectServer();
        }
    }

    void disconnectServer() {
        if (loop_) pa_threaded_mainloop_stop(loop_);
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }

    void lost() {
        // The server went away (a restart of the sound server): forget its facts and reconnect later.
        disconnectServer();
        const bool hadDefault = !default_.isEmpty();
        const bool hadCaptures = !captures_.isEmpty();
        default_.clear();
        running_.clear();
        captures_.clear();
        if (hadDefault) defaultListeners_.call();
        if (hadCaptures) captureListeners_.call();
        retry_.start(5000);
    }

    void setDefault(const QString& name) {
        if (name == default_) return;
        default_ = name;
        defaultListeners_.call();
    }
    void setSource(const QString& name, bool running) {
        const auto it = running_.constFind(name);
        if (it != running_.constEnd() && *it == running) return;
        running_.insert(name, running);
        deviceListeners_.call(name);
    }
    void removeSource(quint32 index) {
        const QString name = sourceNames_.take(index);
        if (name.isEmpty() || !running_.contains(name)) return;
        running_.remove(name);
        deviceListeners_.call(name);
    }
    void setCapture(quint32 index, const Capture& c) {
        const auto it = captures_.constFind(index);
        if (it != captures_.constEnd() && *it == c) return;
        captures_.insert(index, c);
        captureListeners_.call();
    }
    void removeCapture(quint32 index) {
        if (captures_.remove(index)) captureListeners_.call();
    }

    template <typename F> void post(F f) {
        QPointer<PulseAudioInputs> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, f = std::move(f)]() mutable {
                if (self) f(*self);
            },
            Qt::QueuedConnection);
    }

    // ---- the loop's thread ----------------------------------------------------------------
    static void stateCallback(pa_context* c, void* userdata) {
        auto* me = static_cast<PulseAudioInputs*>(userdata);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
            pa_operation_unref(pa_context_subscribe(c, mask, nullptr, nullptr));
            pa_operation_unref(pa_context_get_server_info(c, &PulseAudioInputs::serverCallback, me));
            pa_operation_unref(pa_context_get_source_info_list(c, &PulseAudioInputs::sourceCallback, me));
            pa_operation_unref(
                pa_context_get_source_output_info_list(c, &PulseAudioInputs::outputCallback, me));
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            me->post([](PulseAudioInputs& m) { m.lost(); });
            break;
        default:
            break;
        }
    }

    static void subscribeCallback(pa_context* c, pa_subscription_event_type_t t, uint32_t index,
                                  void* userdata) {
        auto* me = static_cast<PulseAudioInputs*>(userdata);
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            pa_operation_unref(pa_context_get_server_info(c, &PulseAudioInputs::serverCallback, me));
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
                me->post([index](PulseAudioInputs& m) { m.removeSource(index); });
            else
                pa_operation_unref(
                    pa_context_get_source_info_by_index(c, index, &PulseAudioInputs::sourceCallback, me));
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
                me->post([index](PulseAudioInputs& m) { m.removeCapture(index); });
            else
                pa_operation_unref(
                    pa_context_get_source_output_info(c, index, &PulseAudioInputs::outputCallback, me));
        }
    }

    static void serverCallback(pa_context*, const pa_server_info* info, void* userdata) {
        if (!info) return;
        const QString name =
            info->default_source_name ? QString::fromUtf8(info->default_source_name) : QString();
        static_cast<PulseAudioInputs*>(userdata)->post([name](PulseAudioInputs& m) { m.setDefault(name); });
    }

    static void sourceCallback(pa_context*, const pa_source_info* info, int eol, void* userdata) {
        if (eol || !info) return;
        const QString name = QString::fromUtf8(info->name);
        const bool running = info->state == PA_SOURCE_RUNNING;
        const quint32 index = info->index;
        static_cast<PulseAudioInputs*>(userdata)->post([=](PulseAudioInputs& m) {
            m.sourceNames_.insert(index, name);
            m.setSource(name, running);
        });
    }

    static void outputCallback(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
        if (eol || !info) return;
        Capture c;
        c.pid = prop(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
        c.binary = prop(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
        c.appName = prop(info->proplist, PA_PROP_APPLICATION_NAME);
        c.appId = prop(info->proplist, PA_PROP_APPLICATION_ID);
        if (c.appId.isEmpty()) c.appId = prop(info->proplist, "pipewire.access.portal.app_id");
        c.running = !info->corked;
        const quint32 index = info->index;
        static_cast<PulseAudioInputs*>(userdata)->post([=](PulseAudioInputs& m) { m.setCapture(index, c); });
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
    QTimer retry_;
    QString default_;
    QHash<QString, bool> running_;
    QHash<quint32, QString> sourceNames_;
    QHash<quint32, Capture> captures_;
    ListenerList<> defaultListeners_;
    ListenerList<> captureListeners_;
    ListenerList<const QString&> deviceListeners_;
};

} // namespace

std::unique_ptr<AudioInputs> AudioInputs::pulse() { return std::make_unique<PulseAudioInputs>(); }

} // namespace vetra
