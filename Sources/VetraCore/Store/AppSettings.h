#pragma once

#include "VetraCore/Calls/CallShow.h"
#include "VetraCore/Music/MediaShow.h"
#include "VetraCore/Notch/MascotMode.h"
#include "VetraCore/Notch/Desktops.h"
#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Notch/PillPlacement.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Theme/Skin.h"
#include "VetraCore/Theme/ThemeName.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

class VetraStore;

// Typed access, with defaults and limits, to the application-wide settings kept as
// top-level keys of the store. Holds no state of its own: every read goes to the store's
// cached object and every change is one store write, so store listeners see each change as
// a patch. Reads are lenient (a missing key, a value of the wrong JSON kind or an unknown
// text gives the default) and never repair the file. Usable from any thread.
class AppSettings {
public:
    // The keys, exactly as stored.
    struct Key {
        static inline const QString theme = QStringLiteral("theme");
        static inline const QString loginItem = QStringLiteral("loginItem");
        static inline const QString onboardingStep = QStringLiteral("onboardingStep");
        static inline const QString themeStyle = QStringLiteral("themeStyle");
        static inline const QString mascot = QStringLiteral("mascot");
        static inline const QString skin = QStringLiteral("skin");
        static inline const QString liquidGlass = QStringLiteral("liquidGlass");
        static inline const QString firstRunSeen = QStringLiteral("firstRunSeen");
        static inline const QString shortcuts = QStringLiteral("shortcuts");
        static inline const QString roastLevel = QStringLiteral("roastLevel");
        static inline const QString voiceOn = QStringLiteral("voiceOn");
        static inline const QString ultraFocus = QStringLiteral("ultraFocus");
        static inline const QString vetraDances = QStringLiteral("vetraDances");
        static inline const QString musicFromApps = QStringLiteral("musicFromApps");
        static inline const QString musicFromBrowsers = QStringLiteral("musicFromBrowsers");
        static inline const QString musicFromVideo = QStringLiteral("musicFromVideo");
        static inline const QString musicTileShowsHidden = QStringLiteral("musicTileShowsHidden");
        static inline const QString callsOnNotch = QStringLiteral("callsOnNotch");
        static inline const QString callsInBrowsers = QStringLiteral("callsInBrowsers");
        // Read only: the call setting of an older layout, consulted when "callPill" is unset.
        static inline const QString callTime = QStringLiteral("callTime");
        static inline const QString callPill = QStringLiteral("callPill");
        static inline const QString headphonePeeks = QStringLiteral("headphonePeeks");
        static inline const QString showBots = QStringLiteral("showBots");
        static inline const QString notchClock = QStringLiteral("notchClock");
        static inline const QString notchStyle = QStringLiteral("notchStyle");
        static inline const QString focusCustom = QStringLiteral("focusCustom");
        static inline const QString hideOverFullscreen = QStringLiteral("hideOverFullscreen");
        static inline const QString hideWhileSharing = QStringLiteral("hideWhileSharing");
        static inline const QString pillPlacement = QStringLiteral("pillPlacement");
        static inline const QString pillWidth = QStringLiteral("pillWidth");
        static inline const QString motion = QStringLiteral("motion");
        static inline const QString tourSeen = QStringLiteral("tourSeen");
        static inline const QString whatsNewBuild = QStringLiteral("whatsNewBuild");
        static inline const QString updatesAsked = QStringLiteral("updatesAsked");
        static inline const QString permissionsReset = QStringLiteral("permissionsReset");
        static inline const QString permissionsRecheck = QStringLiteral("permissionsRecheck");
        // Owned by the store migrations; no accessor here.
        static inline const QString storeVersion = QStringLiteral("storeVersion");

        // All 37 keys, in the order above.
        static const QStringList& all();
    };
    // The notch-desktops choice, kept by the notch's desktop rules.
    static inline const QString desktopsKey = QStringLiteral("notchDesktops");

    // Deep focus: on, until an optional end in epoch milliseconds.
    struct UltraFocus {
        bool on = false;
        std::optional<double> endsAt;
        bool operator==(const UltraFocus&) const = default;
    };

    // Limits of the remembered custom focus length, in minutes.
    static constexpr qint64 focusCustomMin = 5;
    static constexpr qint64 focusCustomMax = 180;
    // Roast levels that count; other stored numbers read as no choice.
    static constexpr qint64 roastLevelMax = 3;
    // The longest welcome step kept, in user-perceived characters.
    static constexpr qsizetype onboardingStepMaxLength = 32;

    // Settings over the application's shared store.
    AppSettings();
    explicit AppSettings(VetraStore& store);

    VetraStore& store() const { return *store_; }

    ThemePref theme() const;
    void setTheme(ThemePref value) const;
    ThemeStyle themeStyle() const;
    void setThemeStyle(ThemeStyle value) const;
    Skin skin() const;
    void setSkin(Skin value) const;
    MascotMode mascot() const;
    void setMascot(MascotMode value) const;
    bool liquidGlass() const;
    void setLiquidGlass(bool value) const;
    // Absent until the user has chosen.
    std::optional<bool> loginItem() const;
    void setLoginItem(std::optional<bool> value) const;
    bool firstRunSeen() const;
    void setFirstRunSeen(bool value) const;
    // Stored cut to its first 32 characters.
    std::optional<QString> onboardingStep() const;
    void setOnboardingStep(const std::optional<QString>& value) const;
    bool voiceOn() const;
    void setVoiceOn(bool value) const;
    bool vetraDances() const;
    void setVetraDances(bool value) const;
    bool notchClock() const;
    void setNotchClock(bool value) const;
    NotchStyle notchStyle() const;
    void setNotchStyle(NotchStyle value) const;
    bool hideOverFullscreen() const;
    void setHideOverFullscreen(bool value) const;
    bool hideWhileSharing() const;
    void setHideWhileSharing(bool value) const;
    PillWidth pillWidth() const;
    void setPillWidth(PillWidth value) const;
    bool tourSeen() const;
    void setTourSeen(bool value) const;
    std::optional<qint64> whatsNewBuild() const;
    void setWhatsNewBuild(std::optional<qint64> value) const;
    bool updatesAsked() const;
    void setUpdatesAsked(bool value) const;
    bool permissionsReset() const;
    void setPermissionsReset(bool value) const;
    bool permissionsRecheck() const;
    void setPermissionsRecheck(bool value) const;
    // Minutes, held to focusCustomMin...focusCustomMax on reading and on writing.
    std::optional<qint64> focusCustom() const;
    void setFocusCustom(std::optional<qint64> value) const;
    bool headphonePeeks() const;
    void setHeadphonePeeks(bool value) const;
    bool showBots() const;
    void setShowBots(bool value) const;
    // 0...3; other stored numbers read as absent. Written unchanged.
    std::optional<qint64> roastLevel() const;
    void setRoastLevel(std::optional<qint64> value) const;
    // The saved shortcut configuration as stored (a stored null reads as null).
    std::optional<JSONValue> shortcuts() const;
    void setShortcuts(const std::optional<JSONValue>& value) const;

    // Compound settings: read key by key, written whole as one patch.
    MediaShow mediaShow() const;
    void setMediaShow(const MediaShow& value) const;
    // "callTime" of the older layout decides the pill when "callPill" is unset, and is
    // never written.
    CallShow callShow() const;
    void setCallShow(const CallShow& value) const;
    PillPlacement pillPlacement() const;
    void setPillPlacement(const PillPlacement& value) const;
    MotionSettings motion() const;
    void setMotion(const MotionSettings& value) const;
    UltraFocus ultraFocus() const;
    void setUltraFocus(const UltraFocus& value) const;
    // Every desktop when missing or unreadable.
    DesktopChoice desktops() const;
    void setDesktops(const DesktopChoice& value) const;

private:
    std::optional<JSONValue> value(const QString& key) const;
    bool flag(const QString& key, bool fallback) const;
    std::optional<QString> text(const QString& key) const;
    void put(const QString& key, JSONValue value) const;

    VetraStore* store_;
};

} // namespace vetra
