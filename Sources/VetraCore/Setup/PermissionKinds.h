#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The desktop permissions the welcome flow checks, in the order they are asked and shown,
// their states, and the words of their rows. On Linux most of them are not asked for at all:
// a kind either works on this desktop (the service answers) or cannot exist here, which is a
// settled answer of its own so the flow never waits for it.
namespace vetra::Setup {

enum class PermissionKind {
    calendar,
    reminders,
    notifications,
    microphone,
    speech,
    audio,
    focus,
    accessibility
};
enum class PermissionGrant { granted, notAsked, denied, unavailable };

QString rawValue(PermissionKind kind);
std::optional<PermissionKind> parsePermissionKind(const QString& text);
const QList<PermissionKind>& allPermissionKinds();

using PermissionStates = QHash<PermissionKind, PermissionGrant>;

// A kind with no entry counts as not asked.
PermissionGrant grantOf(const PermissionStates& states, PermissionKind kind);
qint64 grantedCount(const PermissionStates& states);
// Every kind has an answer and none is still to be asked: granted, denied and unavailable
// on this desktop are all settled.
bool allAsked(const PermissionStates& states);

struct PermissionRow {
    QString symbol;
    QString title;
    QString line;
};
PermissionRow permissionRow(PermissionKind kind);
// The words of the state column; empty for a denied kind, which shows a button instead.
QString permissionStateWords(PermissionGrant grant);

// The privacy card of the permissions step. The sentence about credentials says where this
// run keeps them: the desktop keyring when a Secret Service answers, else memory only.
QString privacyTitle();
// Where keys the user adds are kept: the desktop keyring, memory only (no keyring answers,
// or the memory vault), nowhere (a keyring answers but has no collection to keep them in), or
// a keyring the first save makes (a keyring answers with no default keyring yet: the desktop
// asks the user for the new keyring's password then).
enum class KeyPlace { keyring, memory, nowhere, newKeyring };
QString privacySentence(KeyPlace place);
QString privacySentence(bool keyring);
// The short word on where keys go, for the Keyring row of Permissions.
QString keyringNote(KeyPlace place);
// Said under a connection's fields before the first key is saved: the desktop may ask for a
// password for a new keyring then, and the user should not meet that prompt unwarned.
QString firstSaveNote(KeyPlace place = KeyPlace::keyring);
// What the welcome's permissions step says under its title: where the keyring will ask for a
// new keyring's password at the first save, it says that this one question comes later.
QString permissionsUnlocks(KeyPlace place);

} // namespace vetra::Setup
