#include "VetraCore/Support/Descriptors.h"

#include <algorithm>
#include <dirent.h>
#include <sys/resource.h>

namespace vetra {
namespace Descriptors {

std::size_t limit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 1u << 20;
    return std::size_t(r.rlim_cur);
}

std::size_t raiseToHard() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            // Some systems refuse an unlimited or very high soft limit; the kernel's own
            // ceiling for one process is the next best.
            raised.rlim_cur = std::min<rlim_t>(r.rlim_max, 1u << 20);
            ::setrlimit(RLIMIT_NOFILE, &raised);
        }
    }
    return limit();
}

std::size_t reserve(std::size_t limit) {
    return std::max<std::size_t>(12, limit / 64);
}

std::size_t openCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return 0;
    std::size_t n = 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++n;
    ::closedir(dir);
    return n > 0 ? n - 1 : 0; // less the listing's own descriptor
}

} // namespace Descriptors
} // namespace vetra
