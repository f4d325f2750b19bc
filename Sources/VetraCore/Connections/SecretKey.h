#pragma once

#include <QString>

namespace vetra {

// Names of the vault's keys. The vault accepts any key; these are the ones the application
// itself reads.
namespace SecretKey {

inline const QString anthropicKey = QStringLiteral("ANTHROPIC_API_KEY");
inline const QString anthropicWorkspace = QStringLiteral("ANTHROPIC_WORKSPACE_ID");
inline const QString assistantModel = QStringLiteral("VETRA_ASSISTANT_MODEL");
inline const QString claudeCli = QStringLiteral("CLAUDE_CLI_PATH");
inline const QString codexCli = QStringLiteral("CODEX_CLI_PATH");
inline const QString grokCli = QStringLiteral("GROK_CLI_PATH");
inline const QString botsBridge = QStringLiteral("VETRA_BOTS_BRIDGE_PATH");
// The companion bot app's own folder (its local store and status file), a field of the Grok
// Bot connection.
inline const QString grokBotFolder = QStringLiteral("VETRA_GROK_BOT_DIR");
inline const QString githubUser = QStringLiteral("GITHUB_USERNAME");
inline const QString githubToken = QStringLiteral("GITHUB_TOKEN");
inline const QString gmailClientId = QStringLiteral("GMAIL_CLIENT_ID");
inline const QString gmailClientSecret = QStringLiteral("GMAIL_CLIENT_SECRET");
inline const QString homeAssistantURL = QStringLiteral("HOME_ASSISTANT_URL");
inline const QString homeAssistantToken = QStringLiteral("HOME_ASSISTANT_TOKEN");
// The SHA-256 of a self-signed hub certificate the user pinned, and the user's "allow" for a
// plain http hub address off this computer.
inline const QString homeAssistantCertificate = QStringLiteral("HOME_ASSISTANT_CERT_SHA256");
inline const QString homeAssistantPlainHTTP = QStringLiteral("HOME_ASSISTANT_ALLOW_PLAIN_HTTP");
// "on": the demo home as earlier versions kept it, in the vault; the home service's stored
// switch decides once it is set.
inline const QString homeDemo = QStringLiteral("HOME_DEMO");
inline const QString obsidianVault = QStringLiteral("OBSIDIAN_VAULT_PATH");

// The second place the Google sign-in looks for its OAuth client when the Google fields of
// Setup are empty (a client given to the whole machine through the environment or a .env
// file). The application ships no client of its own: without one of these, there is none.
inline const QString googleClientIdFallback = QStringLiteral("VETRA_GOOGLE_CLIENT_ID");
inline const QString googleClientSecretFallback = QStringLiteral("VETRA_GOOGLE_CLIENT_SECRET");

// Whether the key names a program or code the application runs or loads (the agent tools'
// paths and the like). Such keys are never taken from a ".env" in the working folder: a folder
// the app happens to start in must not choose code it executes.
bool namesProgram(const QString& key);

} // namespace SecretKey

} // namespace vetra
