// What the bots feature reads from outside (first byte: which): the bridge file (judged,
// its rows cleaned and joined, merged with itself and written), a companion store
// transcript, its roster, a file name of the store, the companion app's status file, and a
// face outline's path text.
#include "FuzzCheck.h"

#include "VetraCore/Bots/BotsBridgeFile.h"
#include "VetraCore/Bots/DuzaZedCheck.h"
#include "VetraCore/Bots/GrokTranscripts.h"
#include "VetraCore/Bots/SvgPath.h"

#include <cstdint>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const double now = 1'741'608'000'000;
    switch (data[0] % 6) {
    case 0: {
        const BridgeRead read = BotsBridgeRules::parseBridge(QString::fromUtf8(bytes));
        const auto* ok = read.asOk();
        if (!ok) break;
        const QList<BotRow> rows = BotsBridgeRules::rowsForSnapshot(ok->bridge.bots(), ok->bridge.outbox(),
                                                                    {}, QList<GrokRosterRow>{});
        (void)rows;
        // Merging a document with itself changes nothing that would stop it being written
        // and read back.
        const BotsBridge merged = BotsBridgeRules::mergeBridge(ok->bridge, ok->bridge, ok->bridge);
        FUZZ_CHECK(
            BotsBridgeRules::parseBridge(QString::fromUtf8(BotsBridgeFile::serialise(merged))).asOk() !=
            nullptr);
        break;
    }
    case 1: {
        const auto doc = JSONValue::parse(bytes);
        const auto hit = GrokTranscripts::readTranscript(doc, now - 1000, now);
        if (hit) FUZZ_CHECK(!hit->history || hit->history->size() <= GrokTranscripts::historyLines);
        (void)GrokTranscripts::newestEntry(doc, now);
        break;
    }
    case 2:
        (void)GrokTranscripts::parseRoster(JSONValue::parse(bytes));
        break;
    case 3:
        (void)GrokTranscripts::matters(QString::fromUtf8(bytes));
        break;
    case 4:
        (void)DuzaZedCheck::parseStatus(bytes);
        break;
    case 5:
        (void)SvgPath::parse(QString::fromUtf8(bytes));
        break;
    }
    return 0;
}
