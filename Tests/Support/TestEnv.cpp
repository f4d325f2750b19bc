#include "Support/TestEnv.h"

#include <cstdlib>

namespace vetra::test {

ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = QByteArray(old);
    if (value) ::setenv(name, value->constData(), 1);
    else ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_) ::setenv(name_.constData(), old_->constData(), 1);
    else ::unsetenv(name_.constData());
}

QString builtProgram(const char* envName) { return QString::fromLocal8Bit(qgetenv(envName)); }

} // namespace vetra::test
