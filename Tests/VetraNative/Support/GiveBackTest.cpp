#include "VetraNative/Support/GiveBack.h"

#include "Support/MappedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <sys/mman.h>

using namespace vetra;
using test::MappedFile;
using test::residentKiB;

namespace {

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
