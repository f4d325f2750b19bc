// A project's ".env" file, read for the keys the connections may take from it.
#include "VetraCore/Connections/DotEnv.h"

#include <cstdint>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto values = DotEnv::parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)values;
    return 0;
}
