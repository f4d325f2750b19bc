#include "VetraCore/Store/AppSettings.h"

#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

using vetra::AppSettings;
using vetra::JSONObject;
using vetra::JSONValue;
using vetra::VetraStore;
using Key = vetra::AppSettings::Key;

namespace {

QString opt(const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("absent"); }
QString opt(const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : QStringLiteral("absent"); }
QString opt(const std::optional<QString>& t) { return t ? "\"" + *t + "\"" : QStringLiteral("absent"); }
QString yes(bool b) { return b ? "true" : "false"; }

// One accessor's value as short text, so reads of every type fit one table.
QString readAs(const AppSettings& s, const QString& accessor) {
    using namespace vetra;
    if (accessor == "theme") return rawValue(s.theme());
    if (accessor == "themeStyle") return rawValue(s.themeStyle());
    if (accessor == "skin") return rawValue(s.skin());
    if (accessor == "mascot") return rawValue(s.mascot());
    if (accessor == "liquidGlass") return yes(s.liquidGlass());
    if (accessor == "loginItem") return opt(s.loginItem());
    if (accessor == "firstRunSeen") return yes(s.firstRunSeen());
    if (accessor == "onboardingStep") return opt(s.onboardingStep());
    if (accessor == "voiceOn") return yes(s.voiceOn());
    if (accessor == "vetraDances") return yes(s.vetraDances());
    if (accessor == "notchClock") return yes(s.notchClock());
    if (accessor == "notchStyle") return rawValue(s.notchStyle());
    if (accessor == "hideOverFullscreen") return yes(s.hideOverFullscreen());
    if (accessor == "hideWhileSharing") return yes(s.hideWhileSharing());
    if (accessor == "pillWidth") return rawValue(s.pillWidth());
    if (accessor == "tourSeen") return yes(s.tourSeen());
    if (accessor == "whatsNewBuild") return opt(s.whatsNewBuild());
    if (accessor == "updatesAsked") return yes(s.updatesAsked());
    if (accessor == "permissionsReset") return yes(s.permissionsReset());
    if (accessor == "permissionsRecheck") return yes(s.permissionsRecheck());
    if (accessor == "focusCustom") return opt(s.focusCustom());
    if (accessor == "headphonePeeks") return yes(s.headphonePeeks());
    if (accessor == "showBots") return yes(s.showBots());
    if (accessor == "roastLevel") return opt(s.roastLevel());
    if (accessor == "shortcuts") {
        auto v = s.shortcuts();
        return v ? QString::fromUtf8(v->write().value()) : QStringLiteral("absent");
    }
    if (accessor == "mediaShow") {
        const auto m = s.mediaShow();
        return QStringList{yes(m.musicApps), yes(m.browsers), yes(m.video), yes(m.tileShowsHidden)}.join('/');
    }
    if (accessor == "callShow") {
        const auto c = s.callShow();
        return QStringList{yes(c.notch), yes(c.browsers), rawValue(c.pill)}.join('/');
    }
    if (accessor == "pillPlacement") {
        const auto p = s.pillPlacement();
        return QStringList{rawValue(p.faces), rawValue(p.bars), yes(p.barsOuter)}.join('/');
    }
    if (accessor == "motion") {
        const auto m = s.motion();
        return m == MotionSettings{}
                   ? QStringLiteral("defaults")
                   : QStringList{rawValue(m.speed), rawValue(m.blur), rawValue(m.bounce)}.join('/');
    }
    if (accessor == "ultraFocus") {
        const auto f = s.ultraFocus();
        return yes(f.on) + "/" + (f.endsAt ? QString::number(*f.endsAt, 'f', 0) : QStringLiteral("absent"));
    }
    ADD_FAILURE() << "no accessor " << accessor.toStdString();
    return {};
}

class SettingsTest : public ::testing::Test {
protected:
    vetra::test::TempDir tmp;
    VetraStore store{tmp.path()};
    AppSettings settings{store};

    void putFile(const QByteArray& json) {
        tmp.write("vetra-store.json", json);
        store.reload();
    }
    JSONValue stored(const QString& key) { return store[key].value_or(JSONValue("<missing>")); }
};

TEST_F(SettingsTest, AnEmptyStoreReadsTheDefaults) {
    const QList<std::pair<const char*, const char*>> expected = {
        {"theme", "light"},
        {"themeStyle", "colourful"},
        {"skin", "og"},
        {"mascot", "vetra"},
        {"liquidGlass", "false"},
        {"loginItem", "absent"},
        {"firstRunSeen", "false"},
        {"onboardingStep", "absent"},
        {"voiceOn", "true"},
        {"vetraDances", "true"},
        {"mediaShow", "true/true/true/true"},
        {"callShow", "true/true/time"},
        {"notchClock", "true"},
        {"notchStyle", "alwaysOn"},
        {"hideOverFullscreen", "true"},
        {"hideWhileSharing", "true"},
        {"pillPlacement", "right/right/true"},
        {"pillWidth", "standard"},
        {"motion", "defaults"},
        {"tourSeen", "false"},
        {"whatsNewBuild", "absent"},
        {"updatesAsked", "false"},
        {"permissionsReset", "false"},
        {"permissionsRecheck", "false"},
        {"focusCustom", "absent"},
        {"headphonePeeks", "true"},
        {"showBots", "true"},
        {"roastLevel", "absent"},
        {"ultraFocus", "false/absent"},
        {"shortcuts", "absent"},
    };
    for (const auto& [accessor, value] : expected)
        EXPECT_EQ(readAs(settings, accessor), value) << accessor;
    EXPECT_FALSE(QFile::exists(store.file())) << "reading must not create the file";
}

// --- lenient reads ----------------------------------------------------------------------

struct ReadCase {
    const char* accessor;
    const char* storeJson; // the whole store file
    const char* expected;
};

class SettingsRead : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, AppliesTheReadRule) {
    const QByteArray file = GetParam().storeJson;
    putFile(file);
    EXPECT_EQ(readAs(settings, GetParam().accessor), GetParam().expected) << GetParam().storeJson;
    EXPECT_EQ(tmp.read("vetra-store.json"), file) << "reading must never repair the file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    ::testing::Values(
        ReadCase{"theme", R"({"theme":"Dark"})", "light"}, ReadCase{"theme", R"({"theme":"dark"})", "dark"},
        ReadCase{"theme", R"({"theme":"system"})", "system"},
        ReadCase{"theme", R"({"theme":" dark"})", "light"},
        ReadCase{"themeStyle", R"({"themeStyle":"mono"})", "mono"},
        ReadCase{"themeStyle", R"({"themeStyle":"Mono"})", "colourful"},
        ReadCase{"skin", R"({"skin":"OG"})", "og"}, ReadCase{"skin", R"({"skin":"eink"})", "eink"},
        ReadCase{"skin", R"({"skin":2})", "og"},
        ReadCase{"mascot", R"({"mascot":"professional"})", "professional"},
        ReadCase{"mascot", R"({"mascot":true})", "vetra"},
        ReadCase{"voiceOn", R"({"voiceOn":"false"})", "true"},
        ReadCase{"voiceOn", R"({"voiceOn":false})", "false"},
        ReadCase{"liquidGlass", R"({"liquidGlass":1})", "false"},
        ReadCase{"loginItem", R"({"loginItem":"true"})", "absent"},
        ReadCase{"loginItem", R"({"loginItem":false})", "false"},
        ReadCase{"loginItem", R"({"loginItem":null})", "absent"},
        ReadCase{"onboardingStep", R"({"onboardingStep":"theme"})", "\"theme\""},
        ReadCase{"onboardingStep", R"({"onboardingStep":3})", "absent"},
        ReadCase{"notchStyle", R"({"notchStyle":"minimal"})", "minimal"},
        ReadCase{"notchStyle", R"({"notchStyle":"Minimal"})", "alwaysOn"},
        ReadCase{"pillWidth", R"({"pillWidth":"wide"})", "wide"},
        ReadCase{"pillWidth", R"({"pillWidth":"huge"})", "standard"},
        ReadCase{"whatsNewBuild", R"({"whatsNewBuild":41.9})", "41"},
        ReadCase{"whatsNewBuild", R"({"whatsNewBuild":"41"})", "absent"},
        ReadCase{"whatsNewBuild", R"({"whatsNewBuild":1e300})", "absent"},
        ReadCase{"focusCustom", R"({"focusCustom":4})", "5"},
        ReadCase{"focusCustom", R"({"focusCustom":181})", "180"},
        ReadCase{"focusCustom", R"({"focusCustom":7.9})", "7"},
        ReadCase{"focusCustom", R"({"focusCustom":-1e300})", "5"},
        ReadCase{"focusCustom", R"({"focusCustom":"30"})", "absent"},
        ReadCase{"roastLevel", R"({"roastLevel":4})", "absent"},
        ReadCase{"roastLevel", R"({"roastLevel":3})", "3"},
        ReadCase{"roastLevel", R"({"roastLevel":2.7})", "2"},
        ReadCase{"roastLevel", R"({"roastLevel":0})", "0"},
        ReadCase{"roastLevel", R"({"roastLevel":-1})", "absent"},
        ReadCase{"roastLevel", R"({"roastLevel":3.5})", "absent"},
        ReadCase{"shortcuts", R"({"shortcuts":null})", "null"},
        ReadCase{"shortcuts", R"({"shortcuts":{"b":[1],"a":"x"}})", R"({"a":"x","b":[1]})"},
        ReadCase{"mediaShow", R"({"musicFromVideo":false,"musicFromApps":"false"})", "true/true/false/true"},
        ReadCase{"callShow", R"({"callTime":false})", "true/true/icon"},
        ReadCase{"callShow", R"({"callTime":true})", "true/true/time"},
        ReadCase{"callShow", R"({"callTime":"false"})", "true/true/time"},
        ReadCase{"callShow", R"({"callPill":"clock","callTime":false})", "true/true/clock"},
        ReadCase{"callShow", R"({"callPill":"Clock","callTime":false,"callsOnNotch":false})",
                 "false/true/icon"},
        ReadCase{"pillPlacement", R"({"pillPlacement":{"faces":"LEFT"}})", "right/right/true"},
        ReadCase{"pillPlacement", R"({"pillPlacement":{"faces":"left","bars":"left","barsOuter":false}})",
                 "left/left/false"},
        ReadCase{"pillPlacement", R"({"pillPlacement":{"bars":"left","barsOuter":"false"}})",
                 "right/left/true"},
        ReadCase{"pillPlacement", R"({"pillPlacement":"left"})", "right/right/true"},
        ReadCase{"motion", R"({"motion":{"speed":"snappy","blur":3}})", "snappy/standard/island"},
        ReadCase{"motion", R"({"motion":{"speed":"Snappy","bounce":"playful"}})",
                 "standard/standard/playful"},
        ReadCase{"motion", R"({"motion":["snappy"]})", "defaults"},
        ReadCase{"ultraFocus", R"({"ultraFocus":{"on":true,"endsAt":1700000000000}})", "true/1700000000000"},
        ReadCase{"ultraFocus", R"({"ultraFocus":{"on":"true","endsAt":"soon"}})", "false/absent"},
        ReadCase{"ultraFocus", R"({"ultraFocus":true})", "false/absent"},
        // A damaged file reads as defaults too.
        ReadCase{"voiceOn", R"({"voiceOn":false)", "true"}));

// --- writes -----------------------------------------------------------------------------

TEST_F(SettingsTest, EveryAccessorReadsBackWhatItWrote) {
    using namespace vetra;
    settings.setTheme(ThemePref::system);
    settings.setThemeStyle(ThemeStyle::mono);
    settings.setSkin(Skin::aqua);
    settings.setMascot(MascotMode::professional);
    settings.setLiquidGlass(true);
    settings.setLoginItem(true);
    settings.setFirstRunSeen(true);
    settings.setOnboardingStep(QStringLiteral("shortcuts"));
    settings.setVoiceOn(false);
    settings.setVetraDances(false);
    settings.setNotchClock(false);
    settings.setNotchStyle(NotchStyle::minimal);
    settings.setHideOverFullscreen(false);
    settings.setHideWhileSharing(false);
    settings.setPillWidth(PillWidth::compact);
    settings.setTourSeen(true);
    settings.setWhatsNewBuild(812);
    settings.setUpdatesAsked(true);
    settings.setPermissionsReset(true);
    settings.setPermissionsRecheck(true);
    settings.setFocusCustom(45);
    settings.setHeadphonePeeks(false);
    settings.setShowBots(false);
    settings.setRoastLevel(2);
    settings.setShortcuts(JSONValue::object({{"toggle", "Control+Alt+V"}}));
    settings.setMediaShow({false, true, false, true});
    settings.setCallShow({false, true, CallPill::clock});
    settings.setPillPlacement({PillPlacement::Side::left, PillPlacement::Side::right, false});
    MotionSettings motion;
    motion.speed = MotionSettings::Speed::snappy;
    motion.peeks = MotionSettings::Peeks::asksOnly;
    settings.setMotion(motion);
    settings.setUltraFocus({true, 1797500000000.0});

    // A fresh store over the same file sees everything.
    VetraStore reopened(tmp.path());
    const AppSettings again(reopened);
    EXPECT_EQ(again.theme(), ThemePref::system);
    EXPECT_EQ(again.themeStyle(), ThemeStyle::mono);
    EXPECT_EQ(again.skin(), Skin::aqua);
    EXPECT_EQ(again.mascot(), MascotMode::professional);
    EXPECT_TRUE(again.liquidGlass());
    EXPECT_EQ(again.loginItem(), true);
    EXPECT_TRUE(again.firstRunSeen());
    EXPECT_EQ(again.onboardingStep(), QStringLiteral("shortcuts"));
    EXPECT_FALSE(again.voiceOn());
    EXPECT_FALSE(again.vetraDances());
    EXPECT_FALSE(again.notchClock());
    EXPECT_EQ(again.notchStyle(), NotchStyle::minimal);
    EXPECT_FALSE(again.hideOverFullscreen());
    EXPECT_FALSE(again.hideWhileSharing());
    EXPECT_EQ(again.pillWidth(), PillWidth::compact);
    EXPECT_TRUE(again.tourSeen());
    EXPECT_EQ(again.whatsNewBuild(), 812);
    EXPECT_TRUE(again.updatesAsked());
    EXPECT_TRUE(again.permissionsReset());
    EXPECT_TRUE(again.permissionsRecheck());
    EXPECT_EQ(again.focusCustom(), 45);
    EXPECT_FALSE(again.headphonePeeks());
    EXPECT_FALSE(again.showBots());
    EXPECT_EQ(again.roastLevel(), 2);
    EXPECT_EQ(again.shortcuts(), JSONValue::object({{"toggle", "Control+Alt+V"}}));
    EXPECT_EQ(again.mediaShow(), (MediaShow{false, true, false, true}));
    EXPECT_EQ(again.callShow(), (CallShow{false, true, CallPill::clock}));
    EXPECT_EQ(again.pillPlacement(),
              (PillPlacement{PillPlacement::Side::left, PillPlacement::Side::right, false}));
    EXPECT_EQ(again.motion(), motion);
    EXPECT_EQ(again.ultraFocus(), (AppSettings::UltraFocus{true, 1797500000000.0}));
}

TEST_F(SettingsTest, StoredFormsOfCompoundValues) {
    settings.setPillPlacement(vetra::PillPlacement::standard());
    EXPECT_EQ(stored(Key::pillPlacement),
              JSONValue::object({{"faces", "right"}, {"bars", "right"}, {"barsOuter", true}}));
    settings.setUltraFocus({});
    EXPECT_EQ(stored(Key::ultraFocus), JSONValue::object({{"on", false}, {"endsAt", nullptr}}));
    settings.setMotion({});
    const auto motion = stored(Key::motion).object().value();
    EXPECT_EQ(motion.size(), 9);
    EXPECT_EQ(motion.value("speed"), JSONValue("standard"));
    for (const auto& member : motion)
        EXPECT_TRUE(member.string()) << "every motion choice is stored as text";
}

TEST_F(SettingsTest, AbsentOptionalsAreStoredAsNullAndTheKeyStays) {
    settings.setLoginItem(true);
    settings.setWhatsNewBuild(3);
    settings.setFocusCustom(30);
    settings.setRoastLevel(1);
    settings.setOnboardingStep(QStringLiteral("theme"));
    settings.setShortcuts(JSONValue::object({}));

    settings.setLoginItem(std::nullopt);
    settings.setWhatsNewBuild(std::nullopt);
    settings.setFocusCustom(std::nullopt);
    settings.setRoastLevel(std::nullopt);
    settings.setOnboardingStep(std::nullopt);
    settings.setShortcuts(std::nullopt);

    VetraStore reopened(tmp.path());
    for (const QString& key : {Key::loginItem, Key::whatsNewBuild, Key::focusCustom, Key::roastLevel,
                               Key::onboardingStep, Key::shortcuts}) {
        ASSERT_TRUE(reopened[key]) << key.toStdString();
        EXPECT_TRUE(reopened[key]->isNull()) << key.toStdString();
    }
    EXPECT_FALSE(settings.loginItem());
    EXPECT_EQ(settings.shortcuts(), JSONValue());
}

TEST_F(SettingsTest, WriteLimits) {
    settings.setOnboardingStep(QString(40, QChar('w')));
    EXPECT_EQ(stored(Key::onboardingStep), JSONValue(QString(32, QChar('w'))));
    settings.setFocusCustom(2);
    EXPECT_EQ(stored(Key::focusCustom), JSONValue(5));
    settings.setFocusCustom(600);
    EXPECT_EQ(stored(Key::focusCustom), JSONValue(180));
    // The roast level is stored as given and only filtered on reading.
    settings.setRoastLevel(7);
    EXPECT_EQ(stored(Key::roastLevel), JSONValue(7));
    EXPECT_FALSE(settings.roastLevel());
}

TEST_F(SettingsTest, CallShowWritesTheNewKeysAndLeavesTheOldOne) {
    putFile(R"({"callTime":false})");
    auto show = settings.callShow();
    EXPECT_EQ(show.pill, vetra::CallPill::icon);
    settings.setCallShow(show);
    EXPECT_EQ(stored(Key::callPill), JSONValue("icon"));
    EXPECT_EQ(stored(Key::callTime), JSONValue(false));
    EXPECT_EQ(stored(Key::callsOnNotch), JSONValue(true));
    EXPECT_EQ(stored(Key::callsInBrowsers), JSONValue(true));
}

TEST_F(SettingsTest, ACompoundChangeIsOnePatch) {
    QList<JSONObject> patches;
    auto sub = store.onWrite([&](const JSONObject& p) { patches.append(p); });
    auto media = settings.mediaShow();
    media.video = false;
    settings.setMediaShow(media);
    settings.setCallShow({});
    ASSERT_EQ(patches.size(), 2);
    EXPECT_EQ(JSONValue(patches[0]), JSONValue::object({{"musicFromApps", true},
                                                        {"musicFromBrowsers", true},
                                                        {"musicFromVideo", false},
                                                        {"musicTileShowsHidden", true}}));
    EXPECT_EQ(QSet<QString>(patches[1].keyBegin(), patches[1].keyEnd()),
              (QSet<QString>{"callsOnNotch", "callsInBrowsers", "callPill"}));
}

TEST_F(SettingsTest, AFailedSaveIsStillSeenByLaterReads) {
    tmp.write("blocked", "a file where the data folder should be");
    VetraStore blocked(tmp.file("blocked"));
    AppSettings s(blocked);
    s.setVoiceOn(false);
    EXPECT_FALSE(s.voiceOn());
}

TEST(SettingsKeys, AreThe37StoredNames) {
    const QStringList& keys = Key::all();
    EXPECT_EQ(keys.size(), 37);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 37);
    EXPECT_TRUE(keys.contains("callTime"));
    EXPECT_TRUE(keys.contains("storeVersion"));
    EXPECT_EQ(keys.first(), "theme");
    EXPECT_EQ(keys.last(), "storeVersion");
}

} // namespace

TEST_F(SettingsTest, TheNotchDesktopsChoiceReadsEveryDesktopUnlessStoredWhole) {
    using vetra::DesktopChoice;
    EXPECT_EQ(settings.desktops(), DesktopChoice{}) << "missing";
    const DesktopChoice only{DesktopChoice::Mode::only, {{"x11-desktops", "web", 1}}};
    settings.setDesktops(only);
    EXPECT_EQ(settings.desktops(), only);
    EXPECT_EQ(stored(AppSettings::desktopsKey).object().value().value("mode"), JSONValue("only"));
    for (const char* bad : {R"({"notchDesktops": {"mode": "only"}})", R"({"notchDesktops": "only"})",
                            R"({"notchDesktops": {"mode": "few", "picks": []}})"}) {
        putFile(bad);
        EXPECT_EQ(settings.desktops(), DesktopChoice{}) << bad;
    }
}
