// The JSON reader of the hook tool and of other tools' settings files: what it reads writes
// back to text that reads as the same value, compact or pretty with sorted keys.
#include "FuzzCheck.h"
#include "VetraCore/Approve/PlainJSON.h"

#include <cstdint>
#include <string_view>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = PlainJSON::parse(bytes);
    if (!value) return 0;
    const std::string compact = value->write({.pretty = false, .sortKeys = false, .escapeSlashes = true});
    const auto again = PlainJSON::parse(compact);
    FUZZ_CHECK(again && *again == *value);
    const std::string pretty = value->write({.pretty = true, .sortKeys = true, .escapeSlashes = false});
    FUZZ_CHECK(PlainJSON::parse(pretty).has_value());
    return 0;
}
