#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace vetra::test {

// A minimal 64-bit little-endian ELF file holding the named sections (and the section-name
// table), enough for code that reads sections to find them: no program headers, no code.
inline QByteArray elfWithSections(const QList<QPair<QByteArray, QByteArray>>& sections) {
    const auto put = [](QByteArray& out, qint64 at, quint64 value, int width) {
        for (int i = 0; i < width; ++i) out[at + i] = char((value >> (8 * i)) & 0xff);
    };
    QByteArray names(1, '\0');
    QList<quint64> nameAt;
    for (const auto& s : sections) {
        nameAt << quint64(names.size());
        names += s.first + '\0';
    }
    const quint64 namesName = quint64(names.size());
    names += QByteArray(".shstrtab") + '\0';

    QByteArray out(64, '\0');
    out.replace(0, 4, "\x7f" "ELF");
    out[4] = 2; // 64-bit
    out[5] = 1; // little-endian
    out[6] = 1;
    QList<QPair<quint64, quint64>> placed; // offset, size of each section's bytes
    for (const auto& s : sections) {
        placed << qMakePair(quint64(out.size()), quint64(s.second.size()));
        out += s.second;
    }
    const quint64 namesOffset = quint64(out.size());
    out += names;
    while (out.size() % 8) out += '\0';
    const quint64 table = quint64(out.size());
    const int count = int(sections.size()) + 2; // the null section, the sections, the names
    out += QByteArray(64 * count, '\0');
    for (int i = 0; i < sections.size(); ++i) {
        const qint64 at = qint64(table) + 64 * (i + 1);
        put(out, at, nameAt[i], 4);
        put(out, at + 4, 1, 4); // PROGBITS
        put(out, at + 24, placed[i].first, 8);
        put(out, at + 32, placed[i].second, 8);
    }
    const qint64 last = qint64(table) + 64 * (count - 1);
    put(out, last, namesName, 4);
    put(out, last + 4, 3, 4); // STRTAB
    put(out, last + 24, namesOffset, 8);
    put(out, last + 32, quint64(names.size()), 8);
    put(out, 0x28, table, 8);
    put(out, 0x3A, 64, 2);
    put(out, 0x3C, quint64(count), 2);
    put(out, 0x3E, quint64(count - 1), 2);
    return out;
}

// An app program of build `build` as the app's build section names it.
inline QByteArray elfOfBuild(const QByteArray& build) {
    return elfWithSections({{QByteArrayLiteral("pindle_build"), "pindle-build 0.2.3 " + build + '\0'}});
}

} // namespace vetra::test
