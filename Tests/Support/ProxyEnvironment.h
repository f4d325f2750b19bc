#pragma once

#include "Support/TestEnv.h"

#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vetra::test {

// The proxy settings libproxy reads, for the object's life: the environment's variables as
// given (every other proxy variable unset), and nothing of the desktop's. libproxy looks for
// its modules (a desktop's settings, PAC scripts) in an empty folder, so only the environment
// applies whatever desktop runs the tests. It must be made before the libproxy factory that
// reads it: a SystemProxy of the test's own, asked for the first time afterwards.
class ProxyEnvironment {
public:
    ProxyEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values) {
        set_.push_back(std::make_unique<ScopedEnv>("PX_MODULE_PATH", noModules_.path().toLocal8Bit()));
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy",
                                 "NO_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"})
            set_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        for (const auto& [name, value] : values)
            set_.push_back(std::make_unique<ScopedEnv>(name, value));
    }

private:
    QTemporaryDir noModules_;
    std::vector<std::unique_ptr<ScopedEnv>> set_;
};

} // namespace vetra::test
