#pragma once

#include <QString>

namespace vetra {

// Whether `host` is a literal address of this computer's loopback: IPv4's 127.0.0.0/8, IPv6's
// ::1, or an IPv4 loopback address mapped into IPv6 (::ffff:127.0.0.1). A zone after "%" is
// left out; a name, "localhost" included, is no address. Hosts come from QUrl, which writes an
// IPv4 address in its four dotted decimals and an IPv6 one without its brackets.
bool isLoopbackAddress(const QString& host);

} // namespace vetra
