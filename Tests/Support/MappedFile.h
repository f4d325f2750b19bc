#pragma once

#include "Support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vetra::test {

// The resident kilobytes of this process's mapping that starts at `at`, as the system counts
// them; -1 when no mapping starts there.
inline long residentKiB(const void* at) {
    std::FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps) return -1;
    char line[4096];
    bool inside = false;
    long kib = -1;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3) {
            if (inside) break;
            inside = start == reinterpret_cast<unsigned long>(at);
            continue;
        }
        if (inside && std::sscanf(line, "Rss: %ld kB", &kib) == 1) break;
    }
    std::fclose(smaps);
    return kib;
}

// How many of the 4 KiB pages from `at` are in this process's resident set now.
inline int presentPages(const void* at, std::size_t pages) {
    std::FILE* map = std::fopen("/proc/self/pagemap", "rb");
    if (!map) return -1;
    int present = 0;
    const auto first = reinterpret_cast<std::uintptr_t>(at) / 4096;
    for (std::size_t i = 0; i < pages; ++i) {
        std::uint64_t entry = 0;
        if (std::fseek(map, long((first + i) * sizeof entry), SEEK_SET) != 0 ||
            std::fread(&entry, sizeof entry, 1, map) != 1)
            break;
        if (entry >> 63) ++present;
    }
    std::fclose(map);
    return present;
}

// A file of known bytes mapped privately as the loader maps a program's code: read-only,
// each page read once by `readAll`.
struct MappedFile {
    static constexpr size_t kSize = 64 * 4096;
    TempDir dir;
    QByteArray bytes;
    QString file; // where the mapping reads from, as the system names it
    void* at = MAP_FAILED;
    int fd = -1;

    MappedFile() {
        bytes.resize(kSize);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 131 % 251);
        file = QFileInfo(dir.write(QStringLiteral("code.bin"), bytes)).canonicalFilePath();
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) at = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ~MappedFile() {
        if (at != MAP_FAILED) ::munmap(at, kSize);
        if (fd >= 0) ::close(fd);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    unsigned char readAll() const {
        unsigned char sum = 0;
        for (size_t i = 0; i < kSize; i += 4096)
            sum ^= static_cast<const volatile unsigned char*>(at)[i];
        return sum;
    }
    QString path() const { return file; }
    bool sameAsFile() const { return std::memcmp(at, bytes.constData(), kSize) == 0; }
};

} // namespace vetra::test
