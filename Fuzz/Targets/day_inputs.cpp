// What the day reads from outside (first byte: which): a Google Calendar event, the free
// text of an event (its meeting link), a note's checkboxes.
#include "FuzzCheck.h"
#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Day/Meeting.h"
#include "VetraCore/Day/VaultBoxes.h"
#include "VetraCore/Support/JSONValue.h"

#include <cstdint>

using namespace vetra;

namespace {

// A join button opens its link with the desktop's handler: only web links may get there
// (schemes are read without regard to case).
void checkLink(const std::optional<Meeting::Link>& link) {
    if (link) FUZZ_CHECK(link->url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        if (const auto json = JSONValue::parse(bytes))
            if (const auto event = JSONCodec<GcalEvent>::decode(*json)) {
                checkLink(Gcal::meetingOf(*event));
                GcalCalendarEntry calendar;
                calendar.id = QStringLiteral("primary");
                for (const DayEvent& e : Gcal::mapEvents({*event}, calendar, QStringLiteral("Europe/Berlin")))
                    FUZZ_CHECK(!e.meetingUrl || e.meetingUrl->startsWith(QStringLiteral("https://"), Qt::CaseInsensitive));
            }
        break;
    case 1: {
        const QString text = QString::fromUtf8(bytes);
        checkLink(Meeting::findLink({text}));
        break;
    }
    default:
        (void)VaultBoxes::parse(QString::fromUtf8(bytes));
        break;
    }
    return 0;
}
