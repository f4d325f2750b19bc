#include "VetraCore/Bots/DuzaZedCheck.h"

#include <cmath>
#include <limits>

namespace vetra::DuzaZedCheck {

namespace {

QString shownPath(const QString& path, const QString& home) {
    if (!home.isEmpty() && path.startsWith(home + u'/')) return u'~' + path.mid(home.size());
    return path;
}

} // namespace

QString statusPath(const QString& appFolder) { return appFolder + QStringLiteral("/desktop-status.json"); }

std::optional<DesktopStatus> parseStatus(const QByteArray& utf8) {
    const auto json = JSONValue::parse(utf8);
    if (!json || json->kind() != JSONValue::Kind::Object) return std::nullopt;
    const JSONObject& o = json->members();
    const auto pid = o.value(QStringLiteral("pid")).number();
    if (!pid || !std::isfinite(*pid)) return std::nullopt;
    const double whole = std::trunc(*pid);
    if (whole < double(std::numeric_limits<qint32>::min()) ||
        whole > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    DesktopStatus s;
    s.pid = qint32(whole);
    if (const auto v = o.value(QStringLiteral("appVersion")).string(); v && !v->isEmpty()) s.appVersion = v;
    s.startedAtMs = o.value(QStringLiteral("startedAtMs")).number();
    s.signedIn = o.value(QStringLiteral("signedIn")).boolValue() == true;
    return s;
}

std::optional<TestResult> folderResult(const QString& saved, const QString& inUse, const QString& home) {
    if (saved.isEmpty())
        return TestResult::fail(QStringLiteral("Grok Bot's folder must be inside your home folder. Pindle does not "
                                               "read a folder outside it."));
    if (saved == inUse) return std::nullopt;
    return TestResult::fail(QStringLiteral("Pindle reads Grok Bot from ") + shownPath(saved, home) +
                            QStringLiteral(" when it starts again. Restart Pindle to use it."));
}

TestResult result(const Facts& facts, const QString& home) {
    if (!facts.installed) return TestResult::fail(QStringLiteral("Grok Bot is not on this computer."));
    if (!facts.status)
        return TestResult::fail(
            QStringLiteral("Grok Bot has not run on this computer yet. Open it and sign in."));
    if (!facts.status->signedIn)
        return TestResult::fail(QStringLiteral("Grok Bot is not signed in. Sign in there first."));
    const QString shown = shownPath(facts.bridgePath, home);
    if (const auto* broken = facts.bridge.asUnreadable()) {
        if (broken->reason == BotsBridgeRules::outsideHomeReason)
            return TestResult::fail(
                QStringLiteral("The bridge at ") + shown +
                QStringLiteral(" is outside your home folder, so Pindle will not use it."));
        return TestResult::fail(QStringLiteral("The bridge at ") + shown +
                                QStringLiteral(" does not parse, so Pindle will not write to it."));
    }
    QString app = QStringLiteral("Grok Bot");
    if (facts.status->appVersion) app += u' ' + *facts.status->appVersion;
    const QString running = facts.running ? QStringLiteral("running") : QStringLiteral("not running now");
    const QString bots =
        facts.bots == 1 ? QStringLiteral("1 bot") : QString::number(facts.bots) + QStringLiteral(" bots");
    QString bridge;
    if (facts.bridge.asOk())
        bridge = QStringLiteral("Bridge at ") + shown + u'.';
    else if (facts.bridge.asUnsupported())
        bridge = QStringLiteral("The bridge at ") + shown +
                 QStringLiteral(" is from a newer version, so Pindle only reads it.");
    else
        bridge = QStringLiteral("No bridge file yet at ") + shown + u'.';
    return TestResult::pass(app + QStringLiteral(", ") + running + QStringLiteral(", signed in. ") + bots +
                            QStringLiteral(". ") + bridge);
}

} // namespace vetra::DuzaZedCheck
