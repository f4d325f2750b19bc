// The store's JSON reader and writer: a value read writes in the store's form and reads
// back equal.
#include "FuzzCheck.h"
#include "VetraCore/Support/JSONValue.h"

#include <cstdint>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = JSONValue::parse(bytes);
    if (!value) return 0;
    const auto text = value->write(JSONWriteOptions::store());
    if (!text) return 0; // a number the writer refuses (not finite)
    const auto again = JSONValue::parse(*text);
    FUZZ_CHECK(again && *again == *value);
    return 0;
}
