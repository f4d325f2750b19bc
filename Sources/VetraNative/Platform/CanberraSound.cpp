#include "VetraNative/Platform/EventSound.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Support/SharedLibrary.h"

#include <canberra.h>

#include <optional>

// Every function of libcanberra the chime calls, reached through the library opened when a
// chime first sounds.
#define VETRA_CANBERRA_CALLS(X)                                                                              \
    X(ca_context_create)                                                                                     \
    X(ca_context_destroy)                                                                                    \
    X(ca_context_set_driver)                                                                                 \
    X(ca_context_change_props)                                                                               \
    X(ca_context_open)                                                                                       \
    X(ca_context_play)                                                                                       \
    X(ca_context_cancel)                                                                                     \
    X(ca_strerror)

namespace vetra {

namespace canberraDetail {

constexpr uint32_t kChimeSoundId = 1;

struct CanberraCalls {
    VETRA_CANBERRA_CALLS(VETRA_LIBRARY_SLOT)
};

std::optional<CanberraCalls> load(const QByteArray& soname) {
    SharedLibrary library(soname);
    CanberraCalls calls;
    VETRA_CANBERRA_CALLS(VETRA_LIBRARY_BIND)
    if (!library.whole()) {
        VLOG(QStringLiteral("chime: silent, libcanberra is not installed: ") + library.problem());
        return std::nullopt;
    }
    return calls;
}

class CanberraSound final : public EventSound {
public:
    CanberraSound(const CanberraCalls& ca, ca_context* ctx) : ca_(ca), ctx_(ctx) {}
    ~CanberraSound() override { ca_.ca_context_destroy(ctx_); }

    bool play(const QString& eventId, double volumeDb) override {
        stop();
        const QByteArray id = eventId.toUtf8();
        const QByteArray volume = QByteArray::number(volumeDb, 'f', 2);
        const int rc = ca_.ca_context_play(ctx_, kChimeSoundId, CA_PROP_EVENT_ID, id.constData(),
                                           CA_PROP_CANBERRA_VOLUME, volume.constData(),
                                           CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
        if (rc != CA_SUCCESS)
            VLOG(QStringLiteral("chime: no sound: ") + QString::fromUtf8(ca_.ca_strerror(rc)));
        return rc == CA_SUCCESS;
    }

    void stop() override { ca_.ca_context_cancel(ctx_, kChimeSoundId); }

private:
    CanberraCalls ca_;
    ca_context* ctx_;
};

} // namespace canberraDetail

std::unique_ptr<EventSound> EventSound::makeCanberra() {
    return makeCanberra(QByteArrayLiteral("libcanberra.so.0"));
}

std::unique_ptr<EventSound> EventSound::makeCanberra(const QByteArray& library) {
    // Opening a library already open costs next to nothing, so each player looks its
    // functions up afresh.
    const std::optional<canberraDetail::CanberraCalls> loaded = canberraDetail::load(library);
    if (!loaded) return nullptr;
    const canberraDetail::CanberraCalls& ca = *loaded;
    ca_context* ctx = nullptr;
    if (ca.ca_context_create(&ctx) != CA_SUCCESS) return nullptr;
    ca.ca_context_set_driver(ctx, "pulse");
    ca.ca_context_change_props(ctx, CA_PROP_APPLICATION_NAME, "Pindle", CA_PROP_APPLICATION_ID, "pindle",
                               nullptr);
    const int rc = ca.ca_context_open(ctx);
    if (rc != CA_SUCCESS) {
        VLOG(QStringLiteral("chime: silent, no sound server: ") + QString::fromUtf8(ca.ca_strerror(rc)));
        ca.ca_context_destroy(ctx);
        return nullptr;
    }
    return std::make_unique<canberraDetail::CanberraSound>(ca, ctx);
}

} // namespace vetra

#undef VETRA_CANBERRA_CALLS
