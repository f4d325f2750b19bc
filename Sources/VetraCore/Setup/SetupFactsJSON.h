#pragma once

#include "VetraCore/Setup/SetupRows.h"
#include "VetraCore/Support/JSONValue.h"

// The JSON form of the setup facts and a row status: objects keyed by field name, enumerations
// as their text forms, optional fields left out when empty. Reading fails as a whole when a
// required key is missing or of the wrong type or an enumeration text is unknown; optional
// keys may be missing or null; unknown keys are ignored. `Facts::silent` is not stored.

namespace vetra {

#define VETRA_SETUP_ENUM_CODEC(E, parse)                                                                     \
    template <> struct JSONCodec<Setup::E> : JSONTextEnumCodec<Setup::E, Setup::rawValue, Setup::parse> {};
VETRA_SETUP_ENUM_CODEC(RowState, parseRowState)
VETRA_SETUP_ENUM_CODEC(MicAccess, parseMicAccess)
VETRA_SETUP_ENUM_CODEC(PermissionState, parsePermissionState)
VETRA_SETUP_ENUM_CODEC(AlexaState, parseAlexaState)
VETRA_SETUP_ENUM_CODEC(AlexaIntegration, parseAlexaIntegration)
#undef VETRA_SETUP_ENUM_CODEC

#define VETRA_SETUP_RECORD_CODEC(T)                                                                          \
    template <> struct JSONCodec<Setup::T> {                                                                 \
        static JSONValue encode(const Setup::T& v);                                                          \
        static std::optional<Setup::T> decode(const JSONValue& v);                                           \
    };
VETRA_SETUP_RECORD_CODEC(RowStatus)
VETRA_SETUP_RECORD_CODEC(ListenTest)
VETRA_SETUP_RECORD_CODEC(SpeechFact)
VETRA_SETUP_RECORD_CODEC(PermissionFact)
VETRA_SETUP_RECORD_CODEC(MacOSFact)
VETRA_SETUP_RECORD_CODEC(AgentsFact::Projects)
VETRA_SETUP_RECORD_CODEC(AgentsFact::Sessions)
VETRA_SETUP_RECORD_CODEC(AgentsFact)
VETRA_SETUP_RECORD_CODEC(GrokFact)
VETRA_SETUP_RECORD_CODEC(AlexaFact)
VETRA_SETUP_RECORD_CODEC(Facts)
#undef VETRA_SETUP_RECORD_CODEC

} // namespace vetra
