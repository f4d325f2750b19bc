#include "VetraCore/Store/StoreMigrations.h"

#include "Support/TempDir.h"
#include "VetraCore/Store/Characters.h"
#include "VetraCore/Store/VetraStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using vetra::JSONObject;
using vetra::JSONValue;
using vetra::VetraStore;
namespace SM = vetra::StoreMigrations;

namespace {

JSONObject obj(const char* json) { return JSONValue::parse(QByteArray(json)).value().object().value(); }

const QString k32 = QString(32, QChar('a'));
const QString k33 = k32 + "b";

struct MigrationCase {
    const char* name;
    JSONObject before;
    JSONObject patch; // what the migrations change, without storeVersion
};

class MigrationRules : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(MigrationRules, ChangeOnlyWhatTheirReadersWouldNotAccept) {
    auto planned = SM::plan(GetParam().before);
    ASSERT_TRUE(planned);
    JSONObject expected = GetParam().patch;
    expected.insert("storeVersion", 3);
    EXPECT_EQ(JSONValue(*planned), JSONValue(expected)) << JSONValue(*planned).write()->constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MigrationRules,
    ::testing::Values(MigrationCase{"empty", {}, {}},
                      MigrationCase{"themeCapitalised", {{"theme", "Dark"}}, {{"theme", "light"}}},
                      MigrationCase{"themeNumber", {{"theme", 3}}, {{"theme", "light"}}},
                      MigrationCase{"themeNull", {{"theme", nullptr}}, {{"theme", "light"}}},
                      MigrationCase{"themeSystem", {{"theme", "system"}}, {}},
                      MigrationCase{"themeDark", {{"theme", "dark"}}, {}},
                      MigrationCase{"loginText", {{"loginItem", "true"}}, {{"loginItem", true}}},
                      MigrationCase{"loginYes", {{"loginItem", "yes"}}, {{"loginItem", false}}},
                      MigrationCase{"loginNumber", {{"loginItem", 1}}, {{"loginItem", nullptr}}},
                      MigrationCase{
                          "loginList", {{"loginItem", JSONValue::array({})}}, {{"loginItem", nullptr}}},
                      MigrationCase{"loginNull", {{"loginItem", nullptr}}, {{"loginItem", nullptr}}},
                      MigrationCase{"loginFalse", {{"loginItem", false}}, {}},
                      MigrationCase{"step33", {{"onboardingStep", k33}}, {{"onboardingStep", k32}}},
                      MigrationCase{"step32", {{"onboardingStep", k32}}, {}},
                      MigrationCase{"stepNumber", {{"onboardingStep", 7}}, {{"onboardingStep", nullptr}}},
                      MigrationCase{"stepBool", {{"onboardingStep", false}}, {{"onboardingStep", nullptr}}},
                      MigrationCase{"stepNull", {{"onboardingStep", nullptr}}, {}},
                      MigrationCase{"others", {{"skin", "aqua"}, {"theme", "light"}, {"x", 1}}, {}},
                      // A user who changed one key wrote all eight: the rest, still on an earlier
                      // default, move to today's; the chosen one, an unknown member and a key
                      // that is another row's old default stay.
                      MigrationCase{"shortcutsUpgraded",
                                    {{"shortcuts", JSONValue::object({{"toggle", "Alt+Space"},
                                                                      {"dictate", "ctrl+shift+d"},
                                                                      {"agents", "Control+Shift+F"},
                                                                      {"reveal", "Control+Alt+Y"},
                                                                      {"clipboard", "Control+Alt+V"},
                                                                      {"shelf", "Control+Shift+F"},
                                                                      {"meeting", ""},
                                                                      {"close", "Escape"},
                                                                      {"later", "Control+Shift+H"}})}},
                                    {{"shortcuts", JSONValue::object({{"toggle", "Control+Alt+Space"},
                                                                      {"dictate", "Control+Alt+M"},
                                                                      {"agents", "Control+Shift+F"},
                                                                      {"reveal", "Control+Alt+Y"},
                                                                      {"clipboard", "Control+Alt+C"},
                                                                      {"shelf", "Control+Alt+B"},
                                                                      {"meeting", ""},
                                                                      {"close", "Escape"},
                                                                      {"later", "Control+Shift+H"}})}}},
                      MigrationCase{"shortcutsChosen",
                                    {{"shortcuts", JSONValue::object({{"toggle", "Control+Alt+K"}, {"shelf", 4}})}},
                                    {}},
                      MigrationCase{"shortcutsNotAnObject", {{"shortcuts", "Control+Shift+F"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreMigrations, WelcomeStepCountsUserPerceivedCharacters) {
    // 33 family emoji, each many UTF-16 units: cut between whole characters.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString text;
    for (int i = 0; i < 33; ++i)
        text += family;
    auto patch = SM::welcomeStep({{"onboardingStep", text}});
    ASSERT_TRUE(patch.value("onboardingStep").string());
    const QString cut = *patch.value("onboardingStep").string();
    EXPECT_EQ(vetra::characterCount(cut), 32);
    EXPECT_EQ(cut, text.left(32 * family.size()));
    EXPECT_TRUE(SM::welcomeStep({{"onboardingStep", text.left(32 * family.size())}}).isEmpty());
}

TEST(StoreMigrations, VersionDropsTheFractionAndIgnoresOtherKinds) {
    struct Case {
        JSONObject object;
        qint64 version;
    };
    const Case cases[] = {
        {{}, 0},
        {{{"storeVersion", 1.9}}, 1},
        {{{"storeVersion", -0.5}}, 0},
        {{{"storeVersion", "2"}}, 0},
        {{{"storeVersion", nullptr}}, 0},
        {{{"storeVersion", 5}}, 5},
        {{{"storeVersion", 1e300}}, std::numeric_limits<qint64>::max()},
        {{{"storeVersion", -1e300}}, std::numeric_limits<qint64>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SM::version(c.object), c.version) << JSONValue(c.object).write()->constData();
}

TEST(StoreMigrations, TableAndPending) {
    ASSERT_EQ(SM::all().size(), 3);
    EXPECT_EQ(SM::all()[0].name, "theme and loginItem hold only what their readers accept");
    EXPECT_EQ(SM::all()[1].name, "a half-done welcome step is a string of at most 32");
    EXPECT_EQ(SM::all()[2].name, "shortcuts still on an earlier default take today's; chosen ones stay");
    EXPECT_EQ(SM::latest(), 3);
    EXPECT_EQ(SM::versionKey(), "storeVersion");
    EXPECT_EQ(SM::pending({}).size(), 3);
    ASSERT_EQ(SM::pending(obj(R"({"storeVersion":1.9})")).size(), 2);
    EXPECT_EQ(SM::pending(obj(R"({"storeVersion":1.9})"))[0].version, 2);
    EXPECT_TRUE(SM::pending(obj(R"({"storeVersion":3})")).isEmpty());
    EXPECT_FALSE(SM::plan(obj(R"({"storeVersion":5,"theme":"Dark"})")));
}

TEST(StoreMigrations, AtVersionOneOnlyTheWelcomeStepIsMigrated) {
    auto planned = SM::plan({{"storeVersion", 1.9}, {"theme", "Dark"}, {"onboardingStep", 7}});
    ASSERT_TRUE(planned);
    EXPECT_EQ(JSONValue(*planned), JSONValue::object({{"onboardingStep", nullptr}, {"storeVersion", 3}}));
}

class MigrationRun : public ::testing::Test {
protected:
    vetra::test::TempDir tmp;
    VetraStore store{tmp.path()};
};

TEST_F(MigrationRun, AFreshStoreRunsEveryOneAndRecordsTheVersion) {
    QList<JSONObject> patches;
    auto sub = store.onWrite([&](const JSONObject& p) { patches.append(p); });
    const QStringList names = SM::run(store);
    EXPECT_EQ(names, (QStringList{"theme and loginItem hold only what their readers accept",
                                  "a half-done welcome step is a string of at most 32",
                                  "shortcuts still on an earlier default take today's; chosen ones stay"}));
    EXPECT_EQ(patches.size(), 1);
    EXPECT_EQ(tmp.read("vetra-store.json"), QByteArray("{\n  \"storeVersion\" : 3\n}"));
    EXPECT_TRUE(SM::run(store).isEmpty());
    EXPECT_EQ(patches.size(), 1);
}

TEST_F(MigrationRun, ListenersReceiveOnePatchWithEveryChangedKey) {
    tmp.write("vetra-store.json", R"({"theme":"Dark","loginItem":"true","onboardingStep":7,"skin":"og"})");
    QList<JSONObject> patches;
    auto sub = store.onWrite([&](const JSONObject& p) { patches.append(p); });
    EXPECT_EQ(SM::run(store).size(), 3);
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(
        JSONValue(patches[0]),
        JSONValue::object(
            {{"theme", "light"}, {"loginItem", true}, {"onboardingStep", nullptr}, {"storeVersion", 3}}));
    EXPECT_EQ(store["skin"], JSONValue("og"));
}

TEST_F(MigrationRun, ANewerFileIsLeftAlone) {
    const QByteArray newer = R"({"storeVersion":5,"theme":"Dark"})";
    tmp.write("vetra-store.json", newer);
    int writes = 0;
    auto sub = store.onWrite([&](const JSONObject&) { ++writes; });
    EXPECT_TRUE(SM::run(store).isEmpty());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(tmp.read("vetra-store.json"), newer);
}

TEST_F(MigrationRun, ADamagedFileIsKeptBeforeTheMigrationsReplaceIt) {
    tmp.write("vetra-store.json", R"({"theme":"dark","skin":)");
    EXPECT_EQ(SM::run(store).size(), 3);
    EXPECT_EQ(store["storeVersion"], JSONValue(3));
    const QStringList kept = QDir(tmp.path()).entryList({"vetra-store.json.corrupt-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(tmp.read(kept.first()), QByteArray(R"({"theme":"dark","skin":)"));
}

} // namespace
