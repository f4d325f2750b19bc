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
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { connectServer(); });
    }
    ~PulseAudioInputs() override { disconnectServer(); }

    void start() override {
        if (m_started) return;
        m_started = true;
        connectServer();
    }

    QString defaultInput() const override { return m_default; }
    bool deviceRunning(const QString& device) const override { return m_running.value(device, false); }
    QList<Capture> captures() const override { return m_captures.values(); }

    Subscription onDefaultInputChanged(std::function<void()> l) override {
        return m_defaultListeners.add(std::move(l));
    }
    Subscription onCapturesChanged(std::function<void()> l) override {
        return m_captureListeners.add(std::move(l));
    }
    Subscription onDeviceChanged(const QString& device, std::function<void()> l) override {
        return m_deviceListeners.add([device, l = std::move(l)](const QString& changed) {
            if (changed == device) l();
        });
    }

private:
    // ---- main thread --------------------------------------------------------------------
    void connectServer() {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) return;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pindle");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "vetra.native");
        m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Pindle", props);
        pa_proplist_free(props);
        if (!m_context) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            return;
        }
        pa_context_set_state_callback(m_context, &PulseAudioInputs::stateCallback, this);
        pa_context_set_subscribe_callback(m_context, &PulseAudioInputs::subscribeCallback, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFAIL, nullptr) < 0 ||
            pa_threaded_mainloop_start(m_loop) < 0) {
            VLOG(QStringLiteral("calls: no sound server"));
            disconnectServer();
        }
    }

    void disconnectServer() {
        if (m_loop) pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }

    void lost() {
        // The server went away (a restart of the sound server): forget its facts and reconnect later.
        disconnectServer();
        const bool hadDefault = !m_default.isEmpty();
        const bool hadCaptures = !m_captures.isEmpty();
        m_default.clear();
        m_running.clear();
        m_captures.clear();
        if (hadDefault) m_defaultListeners.call();
        if (hadCaptures) m_captureListeners.call();
        m_retry.start(5000);
    }

    void setDefault(const QString& name) {
        if (name == m_default) return;
        m_default = name;
        m_defaultListeners.call();
    }
    void setSource(const QString& name, bool running) {
        const auto it = m_running.constFind(name);
        if (it != m_running.constEnd() && *it == running) return;
        m_running.insert(name, running);
        m_deviceListeners.call(name);
    }
    void removeSource(quint32 index) {
        const QString name = m_sourceNames.take(index);
        if (name.isEmpty() || !m_running.contains(name)) return;
        m_running.remove(name);
        m_deviceListeners.call(name);
    }
    void setCapture(quint32 index, const Capture& c) {
        const auto it = m_captures.constFind(index);
        if (it != m_captures.constEnd() && *it == c) return;
        m_captures.insert(index, c);
        m_captureListeners.call();
    }
    void removeCapture(quint32 index) {
        if (m_captures.remove(index)) m_captureListeners.call();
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
            m.m_sourceNames.insert(index, name);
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

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_started = false;
    QTimer m_retry;
    QString m_default;
    QHash<QString, bool> m_running;
    QHash<quint32, QString> m_sourceNames;
    QHash<quint32, Capture> m_captures;
    ListenerList<> m_defaultListeners;
    ListenerList<> m_captureListeners;
    ListenerList<const QString&> m_deviceListeners;
};

} // namespace

std::unique_ptr<AudioInputs> AudioInputs::pulse() { return std::make_unique<PulseAudioInputs>(); }

} // namespace vetra
