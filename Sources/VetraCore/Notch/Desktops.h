#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

namespace vetra {

// The displays and their spaces as the window server describes them: a list of display
// dictionaries with "Display Identifier", "Spaces" (each with "uuid", an integer "type": 0 a
// desktop, 4 a full-screen space with "TileLayoutManager"/"TileSpaces"/"appName") and
// "Current Space" ("uuid"). On X11 the window-server reader builds the same shape from the
// window manager's desktops.
namespace Desktops {

struct Space {
    QString uuid;
    std::optional<QString> fullscreenApp; // the apps of a full-screen space
    bool isDesktop() const { return !fullscreenApp; }
    bool operator==(const Space&) const = default;
};

struct Display {
    QString display;
    QList<Space> spaces;
    std::optional<QString> current;

    QList<Space> desktops() const;
    std::optional<Space> currentSpace() const;
    // "Desktop N" by the space's place among the desktops (1 when it is not one), or the
    // names of a full-screen space's apps.
    QString label(const Space& space) const;
    bool operator==(const Display&) const = default;
};

QList<Display> parse(const QVariantList& raw);
// The only display whatever the key, else the one with the key; none for an empty list.
std::optional<Display> display(const std::optional<QString>& key, const QList<Display>& displays);

} // namespace Desktops

// On which desktops the notch shows: every one, or only the chosen ones of each display.
// Stored under "notchDesktops"; an unreadable value reads as every desktop.
struct DesktopChoice {
    enum class Mode { all, only };
    struct Pick {
        QString display;
        QString uuid;
        int index = 0;
        bool operator==(const Pick&) const = default;
    };

    Mode mode = Mode::all;
    QList<Pick> picks;

    // The chosen places among the display's desktops: by uuid, else by index, else all.
    QSet<int> chosen(const Desktops::Display& display) const;
    // Whether the notch shows on the display's current space; anything unreadable shows it.
    bool shows(const std::optional<Desktops::Display>& display) const;
    // The choice with one desktop switched on or off; out-of-range places and switching off
    // the display's last chosen desktop change nothing.
    DesktopChoice setting(int index, bool on, const Desktops::Display& display) const;
    bool operator==(const DesktopChoice&) const = default;
};

QString rawValue(DesktopChoice::Mode mode);
std::optional<DesktopChoice::Mode> parseDesktopMode(const QString& raw);

template <> struct JSONCodec<DesktopChoice::Pick> {
    static JSONValue encode(const DesktopChoice::Pick& p);
    static std::optional<DesktopChoice::Pick> decode(const JSONValue& v);
};
template <> struct JSONCodec<DesktopChoice> {
    static JSONValue encode(const DesktopChoice& c);
    static std::optional<DesktopChoice> decode(const JSONValue& v);
};

} // namespace vetra
