// Opening an optional library on first use: a library that is there gives working functions
// and stays open; a missing library or a missing function leaves the table unusable with the
// loader's own words for the log.
#include "VetraNative/Support/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vetra;

namespace {

// Two functions of the C and maths libraries, so the bound pointers can be called.
#define SHAREDLIBRARYTEST_CALLS(X) X(cbrt) X(hypot)
struct SharedLibraryTestCalls {
    SHAREDLIBRARYTEST_CALLS(VETRA_LIBRARY_SLOT)
};

} // namespace

TEST(SharedLibrary, APresentLibraryGivesCallableFunctions) {
    SharedLibrary library("libm.so.6");
    SharedLibraryTestCalls calls;
    SHAREDLIBRARYTEST_CALLS(VETRA_LIBRARY_BIND)
    ASSERT_TRUE(library.whole()) << library.problem().toStdString();
    ASSERT_NE(calls.cbrt, nullptr);
    EXPECT_DOUBLE_EQ(calls.cbrt(27.0), 3.0);
    EXPECT_DOUBLE_EQ(calls.hypot(3.0, 4.0), 5.0);
    EXPECT_TRUE(library.problem().isEmpty());
}

TEST(SharedLibrary, AMissingLibraryOrFunctionLeavesItUnusableWithAReason) {
    struct Case {
        const char* soname;
        const char* function;
        const char* named; // what the reason must mention
    };
    const Case cases[] = {
        {"libnotmuch.so.0-not-there", "notmuch_query_create", "libnotmuch.so.0-not-there"},
        {"libm.so.6", "no_such_function_in_libm", "no_such_function_in_libm"},
        {"", "cbrt", ""},
    };
    for (const Case& c : cases) {
        SharedLibrary library(c.soname);
        double (*slot)(double) = nullptr;
        library.bind(slot, c.function);
        EXPECT_FALSE(library.whole()) << c.soname << " " << c.function;
        EXPECT_EQ(slot, nullptr) << c.soname;
        EXPECT_FALSE(library.problem().isEmpty()) << c.soname;
        EXPECT_TRUE(library.problem().contains(QString::fromUtf8(c.named)))
            << library.problem().toStdString();
    }
}

#undef SHAREDLIBRARYTEST_CALLS
