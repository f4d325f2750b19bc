#include "VetraNative/Platform/LoginUser.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vetra {

QString LoginUser::fullName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return QString();
    // GECOS holds "Full Name,room,work phone,home phone,other".
    return QString::fromLocal8Bit(found->pw_gecos).section(u',', 0, 0);
}

} // namespace vetra
