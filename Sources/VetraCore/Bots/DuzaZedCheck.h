#pragma once

#include "VetraCore/Bots/BotsBridge.h"
#include "VetraCore/Connections/Registry.h"

#include <optional>
#include <QByteArray>
#include <QString>

namespace vetra {

// The connection test of the companion app as Setup shows it: one sentence on whether the
// app is here, has run, is signed in and running, how many bots it has and how the bridge
// file stands. Nothing here touches the disk; the bots hub gathers the facts.
namespace DuzaZedCheck {

// What the companion app writes about itself in "desktop-status.json".
struct DesktopStatus {
    qint32 pid = 0;
    std::optional<QString> appVersion;
    std::optional<double> startedAtMs;
    bool signedIn = false;
    bool operator==(const DesktopStatus&) const = default;
};

struct Facts {
    bool installed = false;
    std::optional<DesktopStatus> status;
    bool running = false;
    QString bridgePath;
    BridgeRead bridge = BridgeRead::missing();
    qint64 bots = 0;
};

// The status file inside the companion app's folder.
QString statusPath(const QString& appFolder);
// A "pid" outside the 32-bit range reads as no status (no process can have it).
std::optional<DesktopStatus> parseStatus(const QByteArray& utf8);
TestResult result(const Facts& facts, const QString& home);
// The test while the folder setting cannot be checked this run: it names a place outside the
// home folder (`saved` empty), or it was saved after this run began reading `inUse`.
// Nothing when the saved folder is the one in use.
std::optional<TestResult> folderResult(const QString& saved, const QString& inUse, const QString& home);

} // namespace DuzaZedCheck

} // namespace vetra
