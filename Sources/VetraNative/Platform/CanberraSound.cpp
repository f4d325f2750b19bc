#include "VetraNative/Platform/EventSound.h"

#include "VetraCore/Support/Env.h"

#include <canberra.h>

namespace vetra {

namespace canberraDetail {

constexpr uint32_t kChimeSoundId = 1;

class CanberraSound final : public EventSound {
public:
    explicit CanberraSound(ca_context* ctx) : ctx_(ctx) {}
    ~CanberraSound() override { ca_context_destroy(ctx_); }

    bool play(const QString& eventId, double volumeDb) override {
        stop();
        const QByteArray id = eventId.toUtf8();
        const QByteArray volume = QByteArray::number(volumeDb, 'f', 2);
        const int rc = ca_context_play(ctx_, kChimeSoundId, CA_PROP_EVENT_ID, id.constData(),
                                       CA_PROP_CANBERRA_VOLUME, volume.constData(), CA_PROP_CANBERRA_CACHE_CONTROL,
                                       "volatile", nullptr);
        if (rc != CA_SUCCESS) VLOG(QStringLiteral("chime: no sound: ") + QString::fromUtf8(ca_strerror(rc)));
        return rc == CA_SUCCESS;
    }

    void stop() override { ca_context_cancel(ctx_, kChimeSoundId); }

private:
    ca_context* ctx_;
};

} // namespace canberraDetail

std::unique_ptr<EventSound> EventSound::makeCanberra() {
    ca_context* ctx = nullptr;
    if (ca_context_create(&ctx) != CA_SUCCESS) return nullptr;
    ca_context_set_driver(ctx, "pulse");
    ca_context_change_props(ctx, CA_PROP_APPLICATION_NAME, "Pindle", CA_PROP_APPLICATION_ID, "pindle", nullptr);
    const int rc = ca_context_open(ctx);
    if (rc != CA_SUCCESS) {
        VLOG(QStringLiteral("chime: silent, no sound server: ") + QString::fromUtf8(ca_strerror(rc)));
        ca_context_destroy(ctx);
        return nullptr;
    }
    return std::make_unique<canberraDetail::CanberraSound>(ctx);
}

} // namespace vetra
