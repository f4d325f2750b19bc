#include "VetraNative/Support/GiveBack.h"

#include <QPixmapCache>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <cstdint>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>
#include <sys/mman.h>

namespace vetra::GiveBack {

void heap() { ::malloc_trim(0); }

void now() {
    QPixmapCache::clear();
    // Freed pictures leave the heap's top and its arenas full of free pages that glibc keeps
    // for the next allocation unless asked.
    heap();
}

namespace {

// A mapping of a file that reads alone and holds only the file's own bytes: a page a write
// once copied (a relocation, a breakpoint) would be lost if let go, so any anonymous page
// rules the whole mapping out. A device's memory is left to its driver; the system itself
// refuses to drop locked mappings.
struct Mapping {
    unsigned long start = 0;
    unsigned long end = 0;
    bool fileReadOnly = false;
    std::size_t rssKiB = 0;
    std::size_t anonymousKiB = 0;
    bool letGo() const { return fileReadOnly && rssKiB > 0 && anonymousKiB == 0; }
};

// The number of a counter's line ("   1234 kB"), past its name.
std::size_t kiB(const char* at) {
    while (*at == ' ' || *at == '\t') ++at;
    std::size_t value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + std::size_t(*at - '0');
    return value;
}

} // namespace

std::size_t filePages() {
    return filePages([](std::string_view) { return true; });
}

std::vector<std::string> mappedFiles() {
    std::vector<std::string> out;
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        const char* path = std::strchr(line, '/');
        if (!path) continue;
        std::string file(path);
        while (!file.empty() && (file.back() == '\n' || file.back() == ' ')) file.pop_back();
        if (out.empty() || out.back() != file) out.push_back(std::move(file));
    }
    std::fclose(maps);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::size_t filePages(const std::function<bool(std::string_view path)>& which) {
    std::FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps) return 0;
    // Gathered first and let go once the listing is read, so the listing never walks
    // mappings as they change.
    std::vector<Mapping> found;
    Mapping current;
    bool any = false;
    char line[4096];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0, end = 0, offset = 0, inode = 0;
        char perms[8] = {};
        char device[32] = {};
        int path = 0;
        // A mapping's first line starts with its address; its counters start with their names.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && !std::isupper(static_cast<unsigned char>(line[0])) &&
            std::sscanf(line, "%lx-%lx %7s %lx %31s %lu %n", &start, &end, perms, &offset, device, &inode,
                        &path) >= 6) {
            if (any && current.letGo()) found.push_back(current);
            current = Mapping{};
            current.start = start;
            current.end = end;
            current.fileReadOnly =
                perms[0] == 'r' && perms[1] != 'w' && inode != 0 && path > 0 && line[path] == '/' &&
                std::strncmp(line + path, "/dev/", 5) != 0;
            if (current.fileReadOnly) {
                std::string_view named(line + path);
                while (!named.empty() && (named.back() == '\n' || named.back() == ' ')) named.remove_suffix(1);
                current.fileReadOnly = which(named);
            }
            any = true;
            continue;
        }
        // Of a mapping's twenty-odd counters only two are read; the listing runs to tens of
        // thousands of lines, so each is told by its name before any number is parsed.
        if (std::strncmp(line, "Rss:", 4) == 0)
            current.rssKiB = kiB(line + 4);
        else if (std::strncmp(line, "Anonymous:", 10) == 0)
            current.anonymousKiB = kiB(line + 10);
    }
    if (any && current.letGo()) found.push_back(current);
    std::fclose(smaps);

    std::size_t bytes = 0;
    for (const Mapping& m : found)
        if (::madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) == 0)
            bytes += m.rssKiB * 1024;
    return bytes;
}

namespace {

// Whether [begin, end) lies inside a loaded segment mapped for reading alone: the loader
// writes only to segments it maps writable (the relocated ones among them become read-only
// afterwards, but stay in a segment marked writable in the file).
bool inReadOnlySegment(std::uintptr_t begin, std::uintptr_t end) {
    struct Ask {
        std::uintptr_t begin, end;
        bool found = false;
    } ask{begin, end};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* a = static_cast<Ask*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || (ph.p_flags & (PF_W | PF_X)) != 0) continue;
                const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
                if (a->begin >= from && a->end <= from + ph.p_filesz) {
                    a->found = true;
                    return 1;
                }
            }
            return 0;
        },
        &ask);
    return ask.found;
}

} // namespace

namespace {

// Whether the loader wrote to the object's code: only an object built without position-independent
// code has text relocations.
bool textRelocated(const dl_phdr_info* info) {
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        for (const auto* d = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return true;
    }
    return false;
}

// How many pages of [begin, end) are resident, or -1 when one of them is the process's own copy
// rather than the file's: the page table's entry of a present page marks a file's page (bit 61).
long residentFilePages(int pagemap, std::uintptr_t begin, std::uintptr_t end, std::size_t page) {
    std::uint64_t entries[512];
    long present = 0;
    for (std::uintptr_t at = begin; at < end;) {
        const std::size_t pages = std::min<std::size_t>(std::size(entries), (end - at) / page);
        const auto bytes = ssize_t(pages * sizeof entries[0]);
        if (::pread(pagemap, entries, std::size_t(bytes), off_t(at / page * sizeof entries[0])) != bytes) return -1;
        for (std::size_t i = 0; i < pages; ++i) {
            if (!(entries[i] >> 63)) continue;
            if (!((entries[i] >> 61) & 1)) return -1;
            ++present;
        }
        at += pages * page;
    }
    return present;
}

} // namespace

std::size_t loadedPages() {
    struct Walk {
        std::size_t page;
        int pagemap;
        std::uintptr_t vdso;
        std::size_t bytes = 0;
    } walk{std::size_t(::sysconf(_SC_PAGESIZE)), ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC),
           std::uintptr_t(::getauxval(AT_SYSINFO_EHDR))};
    if (walk.pagemap < 0) return 0;
    // Inside the walk the loader's list holds still: no object listed is unloaded while its
    // pages go. The kernel's own code page is not a file's.
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* w = static_cast<Walk*>(data);
            if ((w->vdso && info->dlpi_addr == w->vdso) || textRelocated(info)) return 0;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
                const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
                const std::uintptr_t begin = (from + w->page - 1) & ~(w->page - 1);
                const std::uintptr_t end = (from + ph.p_filesz) & ~(w->page - 1);
                if (begin >= end) continue;
                // A segment with nothing resident is passed over: each call stops every core
                // the process runs on to drop its page mappings.
                const long present = residentFilePages(w->pagemap, begin, end, w->page);
                if (present <= 0) continue;
                if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0)
                    w->bytes += std::size_t(present) * w->page;
            }
            return 0;
        },
        &walk);
    ::close(walk.pagemap);
    return walk.bytes;
}

std::size_t constPages(const void* data, std::size_t size) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + size) & ~(page - 1);
    if (!data || begin >= end || !inReadOnlySegment(begin, end)) return 0;
    return ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0 ? end - begin : 0;
}

} // namespace vetra::GiveBack
