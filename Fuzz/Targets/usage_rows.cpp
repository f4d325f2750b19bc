// The usage ledger's rows, the status-line file and Claude Code's ".claude.json": the byte
// reader of a row reads it exactly as the JSON reader does (the first byte picks the part).
#include "FuzzCheck.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraCore/Usage/CodexUsage.h"
#include "VetraCore/Usage/UsageLedger.h"

#include <cstdint>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    switch (data[0] % 4) {
    case 0:
    case 1: {
        static UsageLedger ledger(QStringLiteral("/nonexistent"));
        const auto fast = ledger.readRow(bytes, n);
        const auto json = UsageLedger::decodeRow(bytes, n);
        FUZZ_CHECK(fast == json);
        break;
    }
    case 2:
        ClaudeUsage::readStatusLine(QByteArray(bytes, n), 1'750'000'000'000.0);
        ClaudeUsage::readClaudeJSON(QByteArray(bytes, n));
        break;
    default:
        if (const auto value = JSONValue::parse(QByteArray(bytes, n))) {
            CodexUsage::parseRollout(*value);
            CodexUsage::parseLive(*value, 1'750'000'000'000.0);
        }
        CodexUsage::newestInTail(QByteArray(bytes, n));
        break;
    }
    return 0;
}
