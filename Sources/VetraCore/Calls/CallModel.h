#pragma once

#include "VetraCore/Calls/CallShow.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

// One keyboard shortcut of a call app, as an X keysym and its modifiers.
struct CallShortcut {
    enum Modifier : quint8 { ctrl = 1, shift = 2, alt = 4 };
    quint32 keysym = 0;
    quint8 modifiers = 0;
    QString label;

    static const CallShortcut altA;
    static const CallShortcut altQ;
    static const CallShortcut ctrlM;
    static const CallShortcut ctrlShiftM;
    static const CallShortcut ctrlShiftH;
    static const CallShortcut ctrlShiftSpace;

    bool operator==(const CallShortcut&) const = default;
};

// A web call service recognised in a browser window title.
struct CallSite {
    QString name;
    std::optional<QString> appBundle; // app id of the service's desktop app, for its icon

    static const CallSite meet;
    // The site of the first pattern found in the lower-cased title.
    static std::optional<CallSite> named(const QString& title);
    bool operator==(const CallSite&) const = default;
};

// An application that can hold a call. `bundleId` holds the Linux app id ("zoom", "firefox").
struct CallApp {
    enum class Kind { app, browser };
    QString bundleId;
    QString name;
    Kind kind = Kind::app;
    std::optional<CallShortcut> mute;
    std::optional<CallShortcut> leave;
    std::optional<CallSite> site;

    bool operator==(const CallApp&) const = default;
};

QString rawValue(CallApp::Kind kind);
std::optional<CallApp::Kind> parseCallAppKind(const QString& raw);

struct CallState {
    CallApp app;
    bool mic = false;
    bool camera = false;
    double since = 0; // when the call was first detected
    bool operator==(const CallState&) const = default;
};

// Debounces detections into a stable call: 3 s to settle a new app, 5 s to let a lost one go.
class CallTracker {
public:
    static constexpr double settleMs = 3000;
    static constexpr double holdMs = 5000;

    const std::optional<CallState>& state() const { return state_; }
    // Returns how long to wait before observing again so a settle or hold can finish.
    std::optional<double> observe(const std::optional<CallApp>& app, bool mic, bool camera, double now);

private:
    std::optional<CallState> state_;
    std::optional<std::pair<QString, double>> pending_;
    std::optional<double> lostAt_;
};

// The known call apps and browsers of a Linux desktop, with the rules over them.
namespace Calls {

struct KnownApp {
    CallApp app;
    QStringList ids; // lower-case: desktop entry ids, executable names, WM_CLASS names, Flatpak ids
};

// Call apps in tie-breaking order.
const QList<KnownApp>& apps();
// Browsers that can hold a web call.
const QList<KnownApp>& browsers();
// Lower-cases, drops a ".desktop" ending and keeps the part before ".helper" / ".electron-helper".
QString owner(const QString& id);
std::optional<CallApp> app(const QString& id);
std::optional<CallApp> detect(const QStringList& mic, bool camera, const std::optional<QString>& frontmost,
                              const QStringList& running, const QHash<QString, QStringList>& titles,
                              bool browsers, const std::optional<CallApp>& current);
QStringList browsersHolding(const QStringList& ids);
QString text(const CallState& state, double now);
double nextChange(const CallState& state, double now);

} // namespace Calls

} // namespace vetra
