#pragma once
// When the suite runner runs a failed program once more (scripts/run-suite.sh), it names the
// cases that failed in a file given by VETRA_RERUN_CASES, one full name a line. A program that
// holds some of them, within the filter it was given, runs those alone: the second run asks
// whether what failed fails again, not whether a case that passed the first time now loses a
// click. A program that holds none of them (it failed before or between its cases) runs as
// it was given. GoogleTest only: no Qt here, so the runner's stand-in program shares it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace vetra::test {

// GoogleTest's own wildcards: '*' any run of characters, '?' any one.
inline bool matchesPattern(const char* pattern, const char* name) {
    for (;; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                if (matchesPattern(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*pattern) return !*name;
        if (!*name || (*pattern != '?' && *pattern != *name)) return false;
    }
}

inline bool matchesAny(const std::string& patterns, const std::string& name) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = patterns.find(':', from);
        const std::string one = patterns.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (!one.empty() && matchesPattern(one.c_str(), name.c_str())) return true;
        if (to == std::string::npos) return false;
        from = to + 1;
    }
}

// Whether a filter as GoogleTest reads it ("POSITIVE-NEGATIVE", an empty positive part
// meaning every case) lets the case run.
inline bool filterRuns(const std::string& filter, const std::string& name) {
    const std::size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    return (positive.empty() || matchesAny(positive, name)) && !matchesAny(negative, name);
}

// After InitGoogleTest: narrows the filter to the named cases this program would run.
inline void narrowToRerunCases() {
    const char* path = std::getenv("VETRA_RERUN_CASES");
    if (!path || !*path) return;
    std::set<std::string> named;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) named.insert(line);
    const std::string filter = GTEST_FLAG_GET(filter);
    std::vector<std::string> kept;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
            if (named.count(name) && filterRuns(filter, name)) kept.push_back(name);
        }
    }
    if (kept.empty()) return;
    std::string only;
    for (const std::string& name : kept) only += (only.empty() ? "" : ":") + name;
    GTEST_FLAG_SET(filter, only);
}

} // namespace vetra::test
