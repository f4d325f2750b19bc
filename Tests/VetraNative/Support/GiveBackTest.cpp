#include "VetraNative/Support/GiveBack.h"

#include "Support/CaseApart.h"
#include "Support/MappedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace vetra;
using test::MappedFile;
using test::presentPages;
using test::residentKiB;

namespace {

constexpr std::size_t kPage = 4096;

// Sixteen pages of constant data, as the program carries its resources: in its read-only
// segment, every byte set, so none of it can be zero-filled memory. The system maps the pages
// of a 64 KiB block around each one read, so the table fills one such block alone: the rest of
// the program's constant data, read as the cases run, never brings it back.
constexpr std::array<unsigned char, 16 * kPage> makeTable() {
    std::array<unsigned char, 16 * kPage> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>(i * 37 % 253 + 1);
    return t;
}
alignas(16 * kPage) const std::array<unsigned char, 16 * kPage> kTable = makeTable();
// One more page of constant data beside it, which a case writes its own copy of.
constexpr std::array<unsigned char, kPage> makeCopied() {
    std::array<unsigned char, kPage> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>(i % 251 + 1);
    return t;
}
alignas(kPage) const std::array<unsigned char, kPage> kCopied = makeCopied();

unsigned sum(const unsigned char* at, std::size_t n) {
    unsigned total = 0;
    for (std::size_t i = 0; i < n; ++i) total += static_cast<const volatile unsigned char*>(at)[i];
    return total;
}

// Constant data read through once leaves the resident set, whole pages only, and reads the same
// when it is read again; memory that is not the program's constant data is never touched.
TEST(GiveBack, ConstantDataReadOnceLeavesTheResidentSetAndTheHeapIsLeftAlone) {
    const unsigned want = sum(kTable.data(), kTable.size());
    ASSERT_EQ(presentPages(kTable.data(), 16), 16);
    // From a byte into the first page to a byte into the last: the fourteen pages between.
    EXPECT_EQ(GiveBack::constPages(kTable.data() + 10, kTable.size() - 20), 14 * kPage);
    EXPECT_EQ(presentPages(kTable.data(), 16), 2);
    EXPECT_EQ(sum(kTable.data(), kTable.size()), want);
    EXPECT_EQ(GiveBack::constPages(kTable.data() + 10, 100), 0u) << "no whole page inside";

    std::vector<unsigned char> heap(16 * kPage + kPage, 7);
    EXPECT_EQ(GiveBack::constPages(heap.data(), heap.size()), 0u);
    EXPECT_TRUE(std::all_of(heap.begin(), heap.end(), [](unsigned char c) { return c == 7; }));
    static std::array<unsigned char, 4 * kPage> written{};
    written.fill(3);
    EXPECT_EQ(GiveBack::constPages(written.data(), written.size()), 0u);
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](unsigned char c) { return c == 3; }));
}

// The program's code and constant data leave the resident set and read the same afterwards; its
// written data and the heap keep every page and byte.
TEST(GiveBack, TheLoadedObjectsReadOnlySegmentsLeaveAndWhatWasWrittenStays) {
    const unsigned want = sum(kTable.data(), kTable.size());
    ASSERT_EQ(presentPages(kTable.data(), 16), 16);
    static std::array<unsigned char, 4 * kPage> written{};
    written.fill(5);
    std::vector<unsigned char> heap(8 * kPage, 9);

    EXPECT_GE(GiveBack::loadedPages(), 16 * kPage);
    EXPECT_EQ(presentPages(kTable.data(), 16), 0);
    EXPECT_EQ(sum(kTable.data(), kTable.size()), want);
    EXPECT_EQ(presentPages(written.data(), 4), 4);
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](unsigned char c) { return c == 5; }));
    EXPECT_TRUE(std::all_of(heap.begin(), heap.end(), [](unsigned char c) { return c == 9; }));
}

// A page of a read-only segment a write copied (as a debugger's breakpoint is) holds bytes the
// file does not: that segment keeps every page. The copy lasts as long as the process, so the
// case runs in a program of its own.
TEST(GiveBack, AReadOnlySegmentAWriteCopiedKeepsItsPages) {
    if (!test::caseApart("VETRA_TEST_COPIED_SEGMENT")) return test::runCaseApart("VETRA_TEST_COPIED_SEGMENT");
    auto* page = const_cast<unsigned char*>(kCopied.data());
    ASSERT_EQ(::mprotect(page, kPage, PROT_READ | PROT_WRITE), 0);
    static_cast<volatile unsigned char*>(page)[7] = 8; // the byte it holds, in a copy of the page
    ASSERT_EQ(::mprotect(page, kPage, PROT_READ), 0);
    const unsigned want = sum(kTable.data(), kTable.size());
    ASSERT_EQ(presentPages(kTable.data(), 16), 16);

    GiveBack::loadedPages();
    EXPECT_EQ(presentPages(kTable.data(), 16), 16) << "the segment with the copy stays whole";
    EXPECT_EQ(presentPages(kCopied.data(), 1), 1);
    EXPECT_EQ(sum(kTable.data(), kTable.size()), want);
    EXPECT_EQ(kCopied[7], 8);
}

// Code the start ran once leaves the resident set, and reads the same when it runs again.
TEST(GiveBack, ThePagesReadFromAFileLeaveTheResidentSetAndReadTheSameAgain) {
    MappedFile file;
    ASSERT_NE(file.at, MAP_FAILED);
    file.readAll();
    ASSERT_GE(residentKiB(file.at), long(MappedFile::kSize / 1024));

    EXPECT_GE(GiveBack::filePages(), MappedFile::kSize);
    EXPECT_EQ(residentKiB(file.at), 0);
    EXPECT_TRUE(file.sameAsFile());
}

// A page a write copied (as the loader's relocations are, before it makes their pages
// read-only again) holds bytes the file does not: the whole mapping stays, its bytes with it.
TEST(GiveBack, AMappingAWriteCopiedStaysAsItIs) {
    MappedFile file;
    ASSERT_NE(file.at, MAP_FAILED);
    file.readAll();
    ASSERT_EQ(::mprotect(file.at, MappedFile::kSize, PROT_READ | PROT_WRITE), 0);
    static_cast<char*>(file.at)[4096 * 3] = 'x';
    ASSERT_EQ(::mprotect(file.at, MappedFile::kSize, PROT_READ), 0);
    const long before = residentKiB(file.at);
    ASSERT_GE(before, long(MappedFile::kSize / 1024));

    GiveBack::filePages();
    EXPECT_EQ(static_cast<const char*>(file.at)[4096 * 3], 'x');
    EXPECT_EQ(residentKiB(file.at), before);
}

// The files a piece of work brought in are named by what was mapped before and after it, and
// only the pages of the files named leave the resident set; every other mapping keeps its own.
TEST(GiveBack, OnlyTheNamedFilesPagesLeaveAndTheFilesMappedSinceAreTold) {
    const std::vector<std::string> before = GiveBack::mappedFiles();
    MappedFile named, other;
    ASSERT_NE(named.at, MAP_FAILED);
    ASSERT_NE(other.at, MAP_FAILED);
    const std::vector<std::string> after = GiveBack::mappedFiles();
    std::vector<std::string> brought;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(brought));
    const std::string namedPath = named.path().toStdString(), otherPath = other.path().toStdString();
    EXPECT_EQ(brought.size(), 2u);
    EXPECT_TRUE(std::find(brought.begin(), brought.end(), namedPath) != brought.end());
    EXPECT_TRUE(std::find(brought.begin(), brought.end(), otherPath) != brought.end());
    named.readAll();
    other.readAll();
    const long otherBefore = residentKiB(other.at);
    ASSERT_GE(residentKiB(named.at), long(MappedFile::kSize / 1024));
    ASSERT_GE(otherBefore, long(MappedFile::kSize / 1024));

    EXPECT_GE(GiveBack::filePages([&](std::string_view path) { return path == namedPath; }), MappedFile::kSize);
    EXPECT_EQ(residentKiB(named.at), 0);
    EXPECT_EQ(residentKiB(other.at), otherBefore);
    EXPECT_TRUE(named.sameAsFile());
}

} // namespace
