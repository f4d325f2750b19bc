#include "VetraCore/Setup/PermissionKinds.h"

namespace vetra::Setup {

namespace {

constexpr std::pair<PermissionKind, const char*> kKinds[] = {
    {PermissionKind::calendar, "calendar"},
    {PermissionKind::reminders, "reminders"},
    {PermissionKind::notifications, "notifications"},
    {PermissionKind::microphone, "microphone"},
    {PermissionKind::speech, "speech"},
    {PermissionKind::audio, "audio"},
    {PermissionKind::focus, "focus"},
    {PermissionKind::accessibility, "accessibility"}};

} // namespace

QString rawValue(PermissionKind kind) {
    for (const auto& [k, text] : kKinds)
        if (k == kind) return QString::fromLatin1(text);
    return {};
}

std::optional<PermissionKind> parsePermissionKind(const QString& text) {
    for (const auto& [k, t] : kKinds)
        if (text == QLatin1String(t)) return k;
    return std::nullopt;
}

const QList<PermissionKind>& allPermissionKinds() {
    static const QList<PermissionKind> all = [] {
        QList<PermissionKind> out;
        for (const auto& entry : kKinds)
            out.append(entry.first);
        return out;
    }();
    return all;
}

PermissionGrant grantOf(const PermissionStates& states, PermissionKind kind) {
    return states.value(kind, PermissionGrant::notAsked);
}

qint64 grantedCount(const PermissionStates& states) {
    qint64 n = 0;
    for (PermissionKind kind : allPermissionKinds())
        if (grantOf(states, kind) == PermissionGrant::granted) ++n;
    return n;
}

bool allAsked(const PermissionStates& states) {
    for (PermissionKind kind : allPermissionKinds())
        if (!states.contains(kind) || states.value(kind) == PermissionGrant::notAsked) return false;
    return true;
}

PermissionRow permissionRow(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::calendar:
        return {QStringLiteral("calendar"), QStringLiteral("Calendar"),
                QStringLiteral("Your next meeting on the pill, with one-tap Join.")};
    case PermissionKind::reminders:
        return {QStringLiteral("checklist"), QStringLiteral("Reminders"),
                QStringLiteral("Today\u2019s reminders, ticked off from the pill.")};
    case PermissionKind::notifications:
        return {QStringLiteral("bell.badge"), QStringLiteral("Notifications"),
                QStringLiteral("An alarm, when the pill is hidden. Everything else stays on the pill.")};
    case PermissionKind::microphone:
        return {QStringLiteral("mic"), QStringLiteral("Microphone"),
                QStringLiteral("Hold the mic in the panel, or press the talk key, and talk to Pindle.")};
    case PermissionKind::speech:
        return {QStringLiteral("waveform"), QStringLiteral("Speech to text"),
                QStringLiteral("Heard on this computer. Spoken requests follow the listed phrases; the typed box takes "
                               "anything.")};
    case PermissionKind::audio:
        return {QStringLiteral("music.note"), QStringLiteral("System Audio"),
                QStringLiteral("The music bars move with what you play. Nothing is recorded.")};
    case PermissionKind::focus:
        return {QStringLiteral("moon"), QStringLiteral("Do Not Disturb"),
                QStringLiteral("Pindle stays quiet while Do Not Disturb is on.")};
    case PermissionKind::accessibility:
        return {QStringLiteral("keyboard"), QStringLiteral("Pasting for You"),
                QStringLiteral("Pick from your clipboard and it pastes for you.")};
    }
    return {};
}

QString permissionStateWords(PermissionGrant grant) {
    switch (grant) {
    case PermissionGrant::granted:
        return QStringLiteral("Allowed");
    case PermissionGrant::notAsked:
        return QStringLiteral("Not asked yet");
    case PermissionGrant::denied:
        return {};
    case PermissionGrant::unavailable:
        return QStringLiteral("Not available on this desktop");
    }
    return {};
}

QString privacyTitle() { return QStringLiteral("Everything stays on this computer."); }

QString privacySentence(bool keyring) { return privacySentence(keyring ? KeyPlace::keyring : KeyPlace::memory); }

QString keyringNote(KeyPlace place) {
    switch (place) {
    case KeyPlace::keyring:
        return QStringLiteral("Keys you save in Setup go into your desktop keyring.");
    case KeyPlace::nowhere:
        return QStringLiteral("The keyring has no place for keys. Make a default keyring in your passwords app.");
    case KeyPlace::newKeyring:
        return QStringLiteral("Keys go into your desktop keyring. It has none yet: the first key you save asks you "
                              "for a password for a new one.");
    case KeyPlace::memory:
        break;
    }
    return QStringLiteral("No keyring answered: keys stay in memory until Pindle quits.");
}

QString firstSaveNote(KeyPlace place) {
    if (place == KeyPlace::newKeyring)
        return QStringLiteral("Saving puts this key in your desktop keyring. It has none yet, so the desktop asks you "
                              "to choose a password for a new one.");
    return QStringLiteral("Saving puts this key in your desktop keyring. If you have none yet, the desktop asks you "
                          "to choose a password for a new one.");
}

QString permissionsUnlocks(KeyPlace place) {
    const QString checks = QStringLiteral(
        "Linux asks no permission for these; what this desktop lacks shows as not available. Skip any of them.");
    if (place == KeyPlace::newKeyring)
        return QStringLiteral("Pindle checks for everything it needs here. ") + checks +
               QStringLiteral(" One question comes later: your desktop has no keyring yet, so the first key you save "
                              "asks you for a password for a new one.");
    return QStringLiteral("Pindle checks for everything it needs here, so nothing pops up later. ") + checks;
}

QString privacySentence(KeyPlace place) {
    const QString base = QStringLiteral("Your calendar, reminders, voice and audio are read right here and "
                                        "never uploaded. No account, no tracking, "
                                        "nothing sold or shared. Only what you choose to send, like a "
                                        "question to an AI you connect, ever leaves.");
    if (place == KeyPlace::keyring) return base + QStringLiteral(" Keys you add are kept in your desktop keyring.");
    if (place == KeyPlace::newKeyring)
        return base + QStringLiteral(" Keys you add are kept in your desktop keyring, which the first save makes.");
    if (place == KeyPlace::nowhere)
        return base + QStringLiteral(" The keyring has no place to keep keys, so keys you add cannot be saved. Make a "
                                     "default keyring in your desktop's passwords app, then save them again.");
    return base +
           QStringLiteral(" No keyring answered, so keys you add are kept in memory only and are gone when "
                          "Pindle quits.");
}

} // namespace vetra::Setup
