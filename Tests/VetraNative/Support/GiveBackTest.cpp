#include "VetraNative/Support/GiveBack.h"

#include "Support/MappedFile.h"

#include <gtest/gtest.h>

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

} // namespace
