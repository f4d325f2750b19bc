// The request a browser (or anything else on this machine) sends to the sign-in's loopback
// listener: only a callback with the sign-in's own state ends the wait, and every request
// gets a well-formed reply or none.
#include "FuzzCheck.h"
#include "VetraCore/Mail/Loopback.h"

#include <cstdint>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString state = QStringLiteral("st4te-Of-The-Sign-In");
    const Loopback::Handled handled = Loopback::handle(received, state);
    FUZZ_CHECK(handled.response.isEmpty() || handled.response.startsWith("HTTP/1.1 "));
    if (handled.verdict) FUZZ_CHECK(received.contains(state.toUtf8()));
    return 0;
}
