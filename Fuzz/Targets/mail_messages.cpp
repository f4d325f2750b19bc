// Mail from outside: a stored Internet message (.eml), a Gmail message in the "full" JSON
// format, and a header value on its way into a draft (first byte: which).
#include "FuzzCheck.h"
#include "VetraCore/Mail/Eml.h"
#include "VetraCore/Mail/GmailParse.h"
#include "VetraCore/Mail/MailMime.h"
#include "VetraCore/Support/JSONValue.h"

#include <cstdint>

using namespace vetra;

namespace {

bool endsNoLine(const QString& text) {
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        const MailMessage m = Eml::message(QString::fromUtf8(bytes), QStringLiteral("fuzz"));
        FUZZ_CHECK(!m.from.email.isEmpty());
        break;
    }
    case 1:
        if (const auto json = JSONValue::parse(bytes)) (void)GmailParse::message(*json, 1, 0);
        break;
    default: {
        // Whatever a header value holds, the line it is written on cannot be ended early.
        const QString value = MailMime::decodeWords(QString::fromUtf8(bytes));
        FUZZ_CHECK(endsNoLine(MailMime::singleLine(value)));
        const QString written = MailMime::headerValue(value, 9);
        const QString unfolded = QString(written).replace(QStringLiteral("\r\n "), QStringLiteral(" "));
        FUZZ_CHECK(endsNoLine(unfolded));
        break;
    }
    }
    return 0;
}
