#pragma once
// A case whose state outlasts it (a page of a read-only segment copied by a write, fonts
// registered for the whole process) runs in a program of its own: the running case starts
// the test program again with only itself and `flag` set to 1, and passes when that run
// does. In the run of its own `caseApart` is true and the case does its work.
#include "VetraCore/Support/ChildProcess.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QMap>
#include <QProcessEnvironment>

namespace vetra::test {

inline bool caseApart(const char* flag) { return qEnvironmentVariable(flag) == QLatin1String("1"); }

inline void runCaseApart(const char* flag) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QMap<QString, QString> env;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        env.insert(key, system.value(key));
    env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
    const QString only = QStringLiteral("--gtest_filter=%1.%2")
                             .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    const auto r = ChildProcess::run(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {only}, env,
                                     std::nullopt, 120, true);
    EXPECT_TRUE(r.ok()) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << r.out.toStdString();
}

} // namespace vetra::test
