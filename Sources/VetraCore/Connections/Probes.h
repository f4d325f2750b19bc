#pragma once

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Support/HTTPClient.h"

#include <optional>

namespace vetra {

// One cheap real call per connection that tells whether its values work. Probes keep no
// state, never throw, and never put a key or token into their sentences.
namespace Probes {

inline const QString anthropicHost = QStringLiteral("api.anthropic.com");
inline const QString anthropicAPI = QStringLiteral("https://api.anthropic.com/v1/messages");
inline const QString anthropicWorkspaces =
    QStringLiteral("https://api.anthropic.com/v1/organizations/workspaces");
inline const QString anthropicVersion = QStringLiteral("2023-06-01");
inline const QString githubContributions = QStringLiteral("https://github-contributions-api.jogruber.de");
inline const QString defaultModel = QStringLiteral("claude-sonnet-5");
// How a GitHub test that got no answer begins: the network failed, not the handle.
inline const QString githubUnreached = QStringLiteral("Could not reach GitHub: ");
const ConnectionField& workspaceField();

QCoro::Task<TestResult> testAnthropic(std::optional<QString> key, std::optional<QString> workspaceId,
                                      std::optional<QString> model, HTTPClient& http);
QCoro::Task<std::optional<QList<Choice>>> listWorkspaces(QString key, HTTPClient& http);
QCoro::Task<TestResult> testGithub(std::optional<QString> username, HTTPClient& http);
// `certificate` is the pinned SHA-256 of a self-signed hub (any usual hex form), `plain` the
// user's answer to a plain http address; a certificate failure answers with the fingerprint the
// hub showed and opens the pin field.
QCoro::Task<TestResult> testHomeAssistant(std::optional<QString> url, std::optional<QString> token,
                                          std::optional<QString> certificate, std::optional<QString> plain,
                                          HTTPClient& http);
TestResult testObsidian(const std::optional<QString>& vaultPath);

} // namespace Probes

} // namespace vetra
