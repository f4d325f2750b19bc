// What a Home Assistant hub says: its state list and entity registry (read into the Echo
// speakers and routines), an Alexa request's arguments checked against a view, and a pinned
// certificate's fingerprint as typed (first byte: which). Echo ids are unique, a checked
// message stays within its 300 characters and a volume within 0 to 1, and a fingerprint
// that reads writes back to the same bytes.
#include "FuzzCheck.h"
#include "VetraCore/Home/Alexa.h"
#include "VetraCore/Home/HubAddress.h"
#include "VetraCore/Store/Characters.h"
#include "VetraCore/Support/Plain.h"

#include <QSet>

#include <cmath>
#include <cstdint>

using namespace vetra;

namespace {

AlexaView hubView() {
    AlexaView v;
    v.state = AlexaState::ready;
    EchoDevice kitchen;
    kitchen.id = QStringLiteral("media_player.kitchen");
    kitchen.name = QStringLiteral("Kitchen");
    kitchen.speak = AlexaVoice::entity(QStringLiteral("notify.kitchen_speak"));
    EchoDevice den;
    den.id = QStringLiteral("media_player.den");
    den.name = QStringLiteral("Den");
    den.via = AlexaIntegration::alexaMedia;
    den.announce = AlexaVoice::service(QStringLiteral("alexa_media"), den.id);
    v.devices = {kitchen, den};
    v.routines = {{QStringLiteral("button.x"), QStringLiteral("X"), AlexaIntegration::alexaDevices, QStringLiteral("button.x")}};
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto json = JSONValue::parse(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    switch (data[0] % 3) {
    case 0: {
        if (!json) return 0;
        AlexaInput input;
        for (const JSONValue& item : json->items()) {
            if (const auto s = HubState::fromJSON(item)) input.states.append(*s);
            if (const auto r = HubRegistryRow::fromJSON(item)) input.registry.append(*r);
        }
        input.services.insert(QStringLiteral("notify"), QStringList{QStringLiteral("alexa_media")});
        const Alexa::Derived d = Alexa::derive(input);
        QSet<QString> ids;
        for (const EchoDevice& e : d.devices) {
            FUZZ_CHECK(!ids.contains(e.id));
            ids.insert(e.id);
            if (e.volume) FUZZ_CHECK(std::isfinite(*e.volume));
        }
        break;
    }
    case 1: {
        if (!json || json->kind() != JSONValue::Kind::Object) return 0;
        const AlexaView view = hubView();
        try {
            const AlexaAction a = Alexa::check(json->members(), view);
            FUZZ_CHECK(characterCount(a.text) <= Alexa::maxMessage);
            FUZZ_CHECK(a.level >= 0 && a.level <= 1);
            const QString line = Alexa::describe(a, view);
            FUZZ_CHECK(!line.isEmpty());
            try {
                Alexa::serviceCall(a, view);
            } catch (const Plain&) {
            }
        } catch (const Plain& refused) {
            FUZZ_CHECK(!refused.message().isEmpty());
        }
        break;
    }
    case 2: {
        const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
        if (const auto pin = HubAddress::parseFingerprint(typed)) {
            FUZZ_CHECK(pin->size() == 32);
            FUZZ_CHECK(HubAddress::parseFingerprint(HubAddress::fingerprintText(*pin)) == pin);
        }
        HubAddress::plainRefusal(typed, false);
        break;
    }
    }
    return 0;
}
