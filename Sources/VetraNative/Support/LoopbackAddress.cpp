#include "VetraNative/Support/LoopbackAddress.h"

#include <arpa/inet.h>

namespace vetra {

bool isLoopbackAddress(const QString& host) {
    QByteArray text = host.trimmed().toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    // Only an IPv6 address has a zone ("fe80::1%eth0").
    if (const qsizetype zone = text.indexOf('%'); zone >= 0) text.truncate(zone);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

} // namespace vetra
