#pragma once

#include "VetraCore/Setup/DesktopSettings.h"
#include "VetraCore/Setup/PermissionKinds.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vetra {

class Permissions;
class TagPill;

// The body of the welcome's permissions step: the privacy card, then one row per desktop
// permission with what it is for and its state. It asks for nothing itself ("Allow all" is
// the step's button); it refreshes the states when shown and each time the app becomes
// active again, and redraws whenever the model publishes new states.
class FlowPermissions : public QWidget {
    Q_OBJECT
public:
    // `privacy` is the card's sentence (where this run keeps credentials).
    FlowPermissions(Permissions& p, const QString& privacy, QWidget* parent = nullptr);

    // The desktop's own settings program for a kind (XDG_CURRENT_DESKTOP and the programs on
    // PATH), or none where the desktop has none known.
    static std::function<std::optional<Setup::SettingsCommand>(Setup::PermissionKind)> settingsFor;
    // Opens the desktop's settings for a kind; a denied row's "Open Settings" calls it. The
    // button is there only when `settingsFor` knows a program for the kind.
    static std::function<void(Setup::PermissionKind)> openSettings;

    // The state column's text of a kind ("Open Settings" for a denied kind whose settings
    // can be opened, "Not allowed" for one whose cannot, `checking` for one not read yet).
    QString stateText(Setup::PermissionKind kind) const;
    // The privacy card's sentence, again (where keys go can be learnt after it was made).
    void setPrivacy(const QString& sentence);
    static inline const QString checking = QStringLiteral("Checking\u2026");

protected:
    void showEvent(QShowEvent* e) override;

private:
    void sync();

    Permissions& p_;
    QWidget* privacy_ = nullptr;
    QList<QWidget*> rows_;
};

} // namespace vetra
