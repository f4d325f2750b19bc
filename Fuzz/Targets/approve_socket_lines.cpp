// What arrives on the approval socket: request lines for the app and reply lines for the
// hook tool, fed in pieces as a connection delivers them. A line that decodes writes back
// to a line that decodes the same.
#include "FuzzCheck.h"
#include "VetraCore/Approve/ApproveSocket.h"
#include "VetraCore/Approve/ApproveWire.h"

#include <cstdint>
#include <string_view>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto request = ApproveWire::parseRequest(bytes)) {
        const std::string line = ApproveWire::line(*request);
        const auto again = ApproveWire::parseRequest(std::string_view(line).substr(0, line.size() - 1));
        FUZZ_CHECK(again && *again == *request);
    }
    if (const auto reply = ApproveWire::parseReply(bytes)) {
        const std::string line = ApproveWire::line(*reply);
        const auto again = ApproveWire::parseReply(std::string_view(line).substr(0, line.size() - 1));
        FUZZ_CHECK(again && *again == *reply);
    }
    // The same bytes in pieces of the sizes the first bytes tell.
    ApproveLineBuffer buffer;
    std::size_t at = 0, step = 0;
    while (at < size) {
        const std::size_t n = 1 + (data[step++ % size] % 97);
        const auto line = buffer.feed(bytes.substr(at, n));
        at += n;
        if (line) {
            FUZZ_CHECK(line->find('\n') == std::string::npos);
            break;
        }
        if (buffer.overflowing()) break;
    }
    return 0;
}
