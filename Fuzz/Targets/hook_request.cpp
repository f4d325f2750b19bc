// An agent's hook event as pindle-approve reads it from its standard input (the first byte
// picks the agent), and the request line it sends to the app: the line reads back as the
// same request, and the summary is one line of at most 400 characters.
#include "FuzzCheck.h"
#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Approve/GraphemeClip.h"

#include <cstdint>
#include <string_view>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto agent = ApproveWire::allAgents[data[0] % ApproveWire::allAgents.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto request = ApproveWire::request(bytes, agent, 4242);
    if (!request) return 0;
    FUZZ_CHECK(UTF8::valid(request->summary));
    FUZZ_CHECK(request->summary.empty() || (request->summary.front() != '\n' && request->summary.back() != '\n'));
    // It already fits: clipping it again changes nothing.
    FUZZ_CHECK(clipGraphemes(request->summary, ApproveWire::summaryLimit) == request->summary);
    const std::string line = ApproveWire::line(*request);
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
    const auto back = ApproveWire::parseRequest(std::string_view(line).substr(0, line.size() - 1));
    FUZZ_CHECK(back && *back == *request);
    return 0;
}
