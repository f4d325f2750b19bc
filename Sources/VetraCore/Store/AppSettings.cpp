#include "VetraCore/Store/AppSettings.h"

#include "VetraCore/Store/Characters.h"
#include "VetraCore/Store/VetraStore.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

// 2^63: the first double past the signed 64-bit range.
constexpr double kInt64Limit = 9223372036854775808.0;

// A stored number with its fraction dropped; absent when it is no number or lies outside
// the signed 64-bit range.
std::optional<qint64> wholeNumber(const std::optional<JSONValue>& v) {
    if (!v) return std::nullopt;
    auto d = v->number();
    if (!d || !std::isfinite(*d)) return std::nullopt;
    const double whole = std::trunc(*d);
    if (whole >= kInt64Limit || whole < -kInt64Limit) return std::nullopt;
    return static_cast<qint64>(whole);
}

JSONValue optionalNumber(std::optional<qint64> n) { return n ? JSONValue(*n) : JSONValue(); }

// The object under a key, or an empty one for a missing value or one of another kind.
JSONObject objectOf(const std::optional<JSONValue>& v) {
    return v ? v->object().value_or(JSONObject()) : JSONObject();
}

PillPlacement::Side sideOf(const JSONObject& o, const QString& key) {
    auto member = lookupMember(o, key);
    const bool left = member && member->string() == QStringLiteral("left");
    return left ? PillPlacement::Side::left : PillPlacement::Side::right;
}

} // namespace

const QStringList& AppSettings::Key::all() {
    static const QStringList keys = {
        theme,
        loginItem,
        onboardingStep,
        themeStyle,
        mascot,
        skin,
        liquidGlass,
        firstRunSeen,
        shortcuts,
        roastLevel,
        voiceOn,
        ultraFocus,
        vetraDances,
        musicFromApps,
        musicFromBrowsers,
        musicFromVideo,
        musicTileShowsHidden,
        callsOnNotch,
        callsInBrowsers,
        callTime,
        callPill,
        headphonePeeks,
        showBots,
        notchClock,
        notchStyle,
        focusCustom,
        hideOverFullscreen,
        hideWhileSharing,
        pillPlacement,
        pillWidth,
        motion,
        tourSeen,
        whatsNewBuild,
        updatesAsked,
        permissionsReset,
        permissionsRecheck,
        storeVersion,
    };
    return keys;
}

AppSettings::AppSettings() : store_(&VetraStore::shared()) {}
AppSettings::AppSettings(VetraStore& store) : store_(&store) {}

std::optional<JSONValue> AppSettings::value(const QString& key) const { return (*store_)[key]; }

bool AppSettings::flag(const QString& key, bool fallback) const {
    auto v = value(key);
    return v ? v->boolValue().value_or(fallback) : fallback;
}

std::optional<QString> AppSettings::text(const QString& key) const {
    auto v = value(key);
    return v ? v->string() : std::nullopt;
}

void AppSettings::put(const QString& key, JSONValue v) const {
    store_->write(JSONObject{{key, std::move(v)}});
}

// --- simple settings -------------------------------------------------------------------

ThemePref AppSettings::theme() const {
    auto t = text(Key::theme);
    if (t == QStringLiteral("dark")) return ThemePref::dark;
    if (t == QStringLiteral("system")) return ThemePref::system;
    return ThemePref::light;
}
void AppSettings::setTheme(ThemePref v) const { put(Key::theme, rawValue(v)); }

ThemeStyle AppSettings::themeStyle() const {
    return text(Key::themeStyle) == QStringLiteral("mono") ? ThemeStyle::mono : ThemeStyle::colourful;
}
void AppSettings::setThemeStyle(ThemeStyle v) const { put(Key::themeStyle, rawValue(v)); }

Skin AppSettings::skin() const {
    auto t = text(Key::skin);
    return t ? parseSkin(*t).value_or(Skin::og) : Skin::og;
}
void AppSettings::setSkin(Skin v) const { put(Key::skin, rawValue(v)); }

MascotMode AppSettings::mascot() const {
    return text(Key::mascot) == QStringLiteral("professional") ? MascotMode::professional : MascotMode::vetra;
}
void AppSettings::setMascot(MascotMode v) const { put(Key::mascot, rawValue(v)); }

bool AppSettings::liquidGlass() const { return flag(Key::liquidGlass, false); }
void AppSettings::setLiquidGlass(bool v) const { put(Key::liquidGlass, v); }

std::optional<bool> AppSettings::loginItem() const {
    auto v = value(Key::loginItem);
    return v ? v->boolValue() : std::nullopt;
}
void AppSettings::setLoginItem(std::optional<bool> v) const {
    put(Key::loginItem, v ? JSONValue(*v) : JSONValue());
}

bool AppSettings::firstRunSeen() const { return flag(Key::firstRunSeen, false); }
void AppSettings::setFirstRunSeen(bool v) const { put(Key::firstRunSeen, v); }

std::optional<QString> AppSettings::onboardingStep() const { return text(Key::onboardingStep); }
void AppSettings::setOnboardingStep(const std::optional<QString>& v) const {
    put(Key::onboardingStep, v ? JSONValue(firstCharacters(*v, onboardingStepMaxLength)) : JSONValue());
}

bool AppSettings::voiceOn() const { return flag(Key::voiceOn, true); }
void AppSettings::setVoiceOn(bool v) const { put(Key::voiceOn, v); }

bool AppSettings::vetraDances() const { return flag(Key::vetraDances, true); }
void AppSettings::setVetraDances(bool v) const { put(Key::vetraDances, v); }

bool AppSettings::notchClock() const { return flag(Key::notchClock, true); }
void AppSettings::setNotchClock(bool v) const { put(Key::notchClock, v); }

NotchStyle AppSettings::notchStyle() const {
    return text(Key::notchStyle) == QStringLiteral("minimal") ? NotchStyle::minimal : NotchStyle::alwaysOn;
}
void AppSettings::setNotchStyle(NotchStyle v) const { put(Key::notchStyle, rawValue(v)); }

bool AppSettings::hideOverFullscreen() const { return flag(Key::hideOverFullscreen, true); }
void AppSettings::setHideOverFullscreen(bool v) const { put(Key::hideOverFullscreen, v); }

bool AppSettings::hideWhileSharing() const { return flag(Key::hideWhileSharing, true); }
void AppSettings::setHideWhileSharing(bool v) const { put(Key::hideWhileSharing, v); }

PillWidth AppSettings::pillWidth() const {
    auto t = text(Key::pillWidth);
    return t ? parsePillWidth(*t).value_or(PillWidth::standard) : PillWidth::standard;
}
void AppSettings::setPillWidth(PillWidth v) const { put(Key::pillWidth, rawValue(v)); }

bool AppSettings::tourSeen() const { return flag(Key::tourSeen, false); }
void AppSettings::setTourSeen(bool v) const { put(Key::tourSeen, v); }

std::optional<qint64> AppSettings::whatsNewBuild() const { return wholeNumber(value(Key::whatsNewBuild)); }
void AppSettings::setWhatsNewBuild(std::optional<qint64> v) const {
    put(Key::whatsNewBuild, optionalNumber(v));
}

bool AppSettings::updatesAsked() const { return flag(Key::updatesAsked, false); }
void AppSettings::setUpdatesAsked(bool v) const { put(Key::updatesAsked, v); }

bool AppSettings::permissionsReset() const { return flag(Key::permissionsReset, false); }
void AppSettings::setPermissionsReset(bool v) const { put(Key::permissionsReset, v); }

bool AppSettings::permissionsRecheck() const { return flag(Key::permissionsRecheck, false); }
void AppSettings::setPermissionsRecheck(bool v) const { put(Key::permissionsRecheck, v); }

std::optional<qint64> AppSettings::focusCustom() const {
    auto v = value(Key::focusCustom);
    auto d = v ? v->number() : std::nullopt;
    if (!d || !std::isfinite(*d)) return std::nullopt;
    // Held to the limits before converting, so any stored number gives a length in range.
    const double minutes = std::clamp(std::trunc(*d), double(focusCustomMin), double(focusCustomMax));
    return static_cast<qint64>(minutes);
}
void AppSettings::setFocusCustom(std::optional<qint64> v) const {
    if (v) v = std::clamp(*v, focusCustomMin, focusCustomMax);
    put(Key::focusCustom, optionalNumber(v));
}

bool AppSettings::headphonePeeks() const { return flag(Key::headphonePeeks, true); }
void AppSettings::setHeadphonePeeks(bool v) const { put(Key::headphonePeeks, v); }

bool AppSettings::showBots() const { return flag(Key::showBots, true); }
void AppSettings::setShowBots(bool v) const { put(Key::showBots, v); }

std::optional<qint64> AppSettings::roastLevel() const {
    auto v = value(Key::roastLevel);
    auto d = v ? v->number() : std::nullopt;
    if (!d || !(*d >= 0 && *d <= double(roastLevelMax))) return std::nullopt;
    return static_cast<qint64>(std::trunc(*d));
}
void AppSettings::setRoastLevel(std::optional<qint64> v) const { put(Key::roastLevel, optionalNumber(v)); }

std::optional<JSONValue> AppSettings::shortcuts() const { return value(Key::shortcuts); }
void AppSettings::setShortcuts(const std::optional<JSONValue>& v) const {
    put(Key::shortcuts, v.value_or(JSONValue()));
}

// --- compound settings -----------------------------------------------------------------

MediaShow AppSettings::mediaShow() const {
    MediaShow show;
    show.musicApps = flag(Key::musicFromApps, show.musicApps);
    show.browsers = flag(Key::musicFromBrowsers, show.browsers);
    show.video = flag(Key::musicFromVideo, show.video);
    show.tileShowsHidden = flag(Key::musicTileShowsHidden, show.tileShowsHidden);
    return show;
}
void AppSettings::setMediaShow(const MediaShow& v) const {
    store_->write({{Key::musicFromApps, v.musicApps},
                   {Key::musicFromBrowsers, v.browsers},
                   {Key::musicFromVideo, v.video},
                   {Key::musicTileShowsHidden, v.tileShowsHidden}});
}

CallShow AppSettings::callShow() const {
    CallShow show;
    show.notch = flag(Key::callsOnNotch, show.notch);
    show.browsers = flag(Key::callsInBrowsers, show.browsers);
    auto legacy = value(Key::callTime);
    show.pill = parseCallPill(text(Key::callPill), legacy ? legacy->boolValue() : std::nullopt);
    return show;
}
void AppSettings::setCallShow(const CallShow& v) const {
    store_->write({{Key::callsOnNotch, v.notch},
                   {Key::callsInBrowsers, v.browsers},
                   {Key::callPill, rawValue(v.pill)}});
}

PillPlacement AppSettings::pillPlacement() const {
    const JSONObject o = objectOf(value(Key::pillPlacement));
    PillPlacement p;
    p.faces = sideOf(o, QStringLiteral("faces"));
    p.bars = sideOf(o, QStringLiteral("bars"));
    auto outer = lookupMember(o, QStringLiteral("barsOuter"));
    p.barsOuter = outer ? outer->boolValue().value_or(true) : true;
    return p;
}
void AppSettings::setPillPlacement(const PillPlacement& v) const {
    put(Key::pillPlacement,
        JSONValue::object(
            {{"faces", rawValue(v.faces)}, {"bars", rawValue(v.bars)}, {"barsOuter", v.barsOuter}}));
}

MotionSettings AppSettings::motion() const {
    const JSONObject o = objectOf(value(Key::motion));
    QMap<QString, QString> record;
    for (auto it = o.cbegin(); it != o.cend(); ++it)
        if (auto t = it.value().string()) record.insert(it.key(), *t);
    return MotionSettings::fromRecord(record);
}
void AppSettings::setMotion(const MotionSettings& v) const {
    const QMap<QString, QString> record = v.record();
    JSONObject o;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        o.insert(it.key(), it.value());
    put(Key::motion, o);
}

DesktopChoice AppSettings::desktops() const {
    const auto v = value(desktopsKey);
    return (v ? fromJSON<DesktopChoice>(*v) : std::nullopt).value_or(DesktopChoice{});
}
void AppSettings::setDesktops(const DesktopChoice& v) const { put(desktopsKey, toJSON(v).value_or(JSONValue())); }

AppSettings::UltraFocus AppSettings::ultraFocus() const {
    const JSONObject o = objectOf(value(Key::ultraFocus));
    UltraFocus focus;
    if (auto on = lookupMember(o, QStringLiteral("on"))) focus.on = on->boolValue().value_or(false);
    if (auto ends = lookupMember(o, QStringLiteral("endsAt"))) focus.endsAt = ends->number();
    return focus;
}
void AppSettings::setUltraFocus(const UltraFocus& v) const {
    put(Key::ultraFocus,
        JSONValue::object({{"on", v.on}, {"endsAt", v.endsAt ? JSONValue(*v.endsAt) : JSONValue()}}));
}

} // namespace vetra
