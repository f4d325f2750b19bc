#include "VetraCore/Store/VetraStore.h"

#include "Support/FullDisk.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <unistd.h>

using vetra::JSONObject;
using vetra::JSONValue;
using vetra::Subscription;
using vetra::VetraStore;
using vetra::test::ScopedEnv;
using vetra::test::TempDir;

namespace {

// 2026-12-17 08:30:00 UTC
constexpr double kNow = 1797496200000.0;

class StoreTest : public ::testing::Test {
protected:
    TempDir tmp;
    QString dir = tmp.file("data/nested");
    QString path = dir + "/vetra-store.json";

    std::unique_ptr<VetraStore> makeStore() {
        return std::make_unique<VetraStore>(dir, [] { return kNow; });
    }
    QByteArray fileBytes() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    JSONValue fileValue() const { return JSONValue::parse(fileBytes()).value_or(JSONValue("<unreadable>")); }
    void putFile(const QByteArray& bytes) const { tmp.write("data/nested/vetra-store.json", bytes); }
    QStringList corruptCopies() const {
        return QDir(dir).entryList({"vetra-store.json.corrupt-*"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(StoreTest, ConstructionTouchesNothingAndTheFirstWriteCreatesTheFolderAndFile) {
    auto store = makeStore();
    EXPECT_EQ(store->file(), path);
    EXPECT_TRUE(store->read().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir));

    store->write({{"b", "x/y"}, {"a", JSONValue::object({{"d", 1}, {"c", 2.5}})}});
    EXPECT_EQ(fileBytes(), QByteArray("{\n"
                                      "  \"a\" : {\n"
                                      "    \"c\" : 2.5,\n"
                                      "    \"d\" : 1\n"
                                      "  },\n"
                                      "  \"b\" : \"x\\/y\"\n"
                                      "}"));
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    EXPECT_TRUE(QDir(dir).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden).isEmpty());
    // The data folder, and the folder above it that the write made too, are the user's alone.
    for (const QString& folder : {dir, QFileInfo(dir).absolutePath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

TEST_F(StoreTest, NullIsStoredAndTheKeyStaysPresent) {
    auto store = makeStore();
    store->write({{"a", 1}});
    store->write({{"a", nullptr}});
    ASSERT_TRUE((*store)["a"]);
    EXPECT_TRUE((*store)["a"]->isNull());
    EXPECT_FALSE((*store)["missing"]);
    EXPECT_TRUE(store->read().contains("a"));
    EXPECT_EQ(fileValue(), JSONValue::object({{"a", nullptr}}));
}

TEST_F(StoreTest, AnObjectUnderAKeyIsReplacedWholeWithoutDeepMerge) {
    auto store = makeStore();
    store->write({{"x", JSONValue::object({{"a", 1}, {"b", 0}})}, {"keep", true}});
    const JSONObject merged = store->write({{"x", JSONValue::object({{"b", 1}})}});
    EXPECT_EQ(merged.value("x"), JSONValue::object({{"b", 1}}));
    EXPECT_EQ(merged.value("keep"), JSONValue(true));
    EXPECT_EQ(fileValue(), JSONValue(merged));
}

TEST_F(StoreTest, AKeySpelledDifferentlyButCanonicallyEqualReplacesTheStoredOne) {
    const QString decomposed = QStringLiteral("cafe\u0301");
    const QString precomposed = QStringLiteral("caf\u00e9");
    auto store = makeStore();
    store->write({{decomposed, 1}});
    store->write({{precomposed, 2}});
    EXPECT_EQ(store->read().size(), 1);
    EXPECT_EQ((*store)[decomposed], JSONValue(2));
    EXPECT_EQ(fileValue().object()->size(), 1);
}

TEST_F(StoreTest, KeysAreSortedInTheFileWhateverTheOrderOfWrites) {
    auto store = makeStore();
    for (const char* key : {"zeta", "alpha", "Mid", "beta"})
        store->write({{key, 1}});
    EXPECT_EQ(fileBytes(),
              QByteArray("{\n  \"Mid\" : 1,\n  \"alpha\" : 1,\n  \"beta\" : 1,\n  \"zeta\" : 1\n}"));
}

TEST_F(StoreTest, ReadsComeFromMemoryUntilReload) {
    auto store = makeStore();
    store->write({{"a", 1}});
    putFile(R"({"a": 2, "b": 3})");
    EXPECT_EQ((*store)["a"], JSONValue(1));
    store->reload();
    EXPECT_EQ((*store)["a"], JSONValue(2));
    EXPECT_EQ(store->decode<int>("b"), 3);
    EXPECT_FALSE(store->decode<QString>("b"));
    EXPECT_FALSE(store->decode<int>("missing"));
}

// --- a damaged store file is read as empty but never silently destroyed ---------------

struct DamagedCase {
    const char* name;
    QByteArray bytes;
};

class DamagedStoreFile : public StoreTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStoreFile, ReadsAsEmptyAndIsKeptAsideBeforeTheFirstSave) {
    const QByteArray original = GetParam().bytes;
    putFile(original);
    auto store = makeStore();
    EXPECT_TRUE(store->read().isEmpty());
    EXPECT_EQ(fileBytes(), original) << "reading must never rewrite the file";

    store->write({{"a", 1}});
    EXPECT_EQ(fileValue(), JSONValue::object({{"a", 1}}));
    ASSERT_EQ(corruptCopies(), QStringList{"vetra-store.json.corrupt-20261217T083000Z"});
    QFile kept(dir + "/" + corruptCopies().first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);

    // Only the damaged file is kept: later saves replace our own good file as usual.
    store->write({{"b", 2}});
    EXPECT_EQ(corruptCopies().size(), 1);
    EXPECT_EQ(fileValue(), JSONValue::object({{"a", 1}, {"b", 2}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreFile,
                         ::testing::Values(DamagedCase{"list", "[1, 2]"},
                                           DamagedCase{"bareText", "\"hello\""}, DamagedCase{"number", "42"},
                                           DamagedCase{"broken", "{\"theme\": \"dark\", \"skin\":"},
                                           DamagedCase{"binary", QByteArray("\x00\xff\x01", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, AnEmptyFileIsReplacedWithoutACopy) {
    putFile("");
    auto store = makeStore();
    store->write({{"a", 1}});
    EXPECT_TRUE(corruptCopies().isEmpty());
    EXPECT_EQ(fileValue(), JSONValue::object({{"a", 1}}));
}

TEST_F(StoreTest, ASecondDamagedCopyInTheSameSecondGetsItsOwnName) {
    putFile("first");
    auto store = makeStore();
    store->write({{"a", 1}});
    putFile("second");
    store->reload();
    store->write({{"a", 2}});
    EXPECT_EQ(corruptCopies(), (QStringList{"vetra-store.json.corrupt-20261217T083000Z",
                                            "vetra-store.json.corrupt-20261217T083000Z-1"}));
}

TEST_F(StoreTest, AFileThatCannotBeReadIsMovedAsideNotOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    putFile(R"({"theme":"dark"})");
    QFile::setPermissions(path, QFileDevice::Permissions());
    auto store = makeStore();
    EXPECT_TRUE(store->read().isEmpty());
    store->write({{"a", 1}});
    ASSERT_EQ(corruptCopies().size(), 1);
    const QString kept = dir + "/" + corruptCopies().first();
    QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"theme":"dark"})"));
}

TEST_F(StoreTest, SomethingUnreadableInThePlaceOfTheFileIsMovedAside) {
    tmp.write("data/nested/vetra-store.json/inside", "precious");
    auto store = makeStore();
    EXPECT_TRUE(store->read().isEmpty());
    store->write({{"a", 1}});
    EXPECT_EQ(fileValue(), JSONValue::object({{"a", 1}}));
    ASSERT_EQ(QDir(dir).entryList({"vetra-store.json.corrupt-*"}, QDir::Dirs | QDir::NoDotAndDotDot).size(),
              1);
    EXPECT_EQ(tmp.read("data/nested/vetra-store.json.corrupt-20261217T083000Z/inside"),
              QByteArray("precious"));
}

TEST_F(StoreTest, KeepingADamagedFileAsideIsLogged) {
    ScopedEnv logOn("VETRA_LOG", QByteArray("1"));
    vetra::Env::resetForTesting();
    putFile("not json");
    auto store = makeStore();
    ::testing::internal::CaptureStderr();
    store->write({{"a", 1}});
    const std::string log = ::testing::internal::GetCapturedStderr();
    vetra::Env::resetForTesting();
    EXPECT_NE(log.find("[vetra] store: vetra-store.json did not read as a JSON object; kept it as "
                       "vetra-store.json.corrupt-20261217T083000Z"),
              std::string::npos)
        << log;
}

// --- saving ---------------------------------------------------------------------------

TEST_F(StoreTest, AFailedSaveStillUpdatesWhatLaterReadsReturn) {
    // The data folder's place is taken by a plain file, so neither mkpath nor the save can work.
    tmp.write("data/nested", "in the way");
    auto store = makeStore();
    int calls = 0;
    auto sub = store->onWrite([&](const JSONObject&) { ++calls; });
    const JSONObject merged = store->write({{"a", 1}});
    EXPECT_EQ(merged.value("a"), JSONValue(1));
    EXPECT_EQ((*store)["a"], JSONValue(1));
    EXPECT_EQ(calls, 1);
}

TEST_F(StoreTest, ANonFiniteNumberIsRefusedAndDoesNotBlockOtherKeys) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto store = makeStore();
    store->write({{"volume", 0.5}});
    QList<JSONObject> seen;
    auto sub = store->onWrite([&](const JSONObject& patch) { seen.append(patch); });

    store->write({{"volume", nan}, {"nested", JSONValue::array({1, inf})}, {"theme", "dark"}});
    store->write({{"skin", "og"}});

    // The refused keys keep what they held; everything else reaches the file.
    EXPECT_EQ((*store)["volume"], JSONValue(0.5));
    EXPECT_FALSE((*store)["nested"]);
    EXPECT_EQ(fileValue(), JSONValue::object({{"volume", 0.5}, {"theme", "dark"}, {"skin", "og"}}));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(JSONValue(seen[0]), JSONValue::object({{"theme", "dark"}}));

    // A patch of nothing but unsavable values changes nothing and tells nobody.
    store->write({{"volume", -inf}});
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ((*store)["volume"], JSONValue(0.5));
}

TEST_F(StoreTest, EncodeOfAnUnencodableValueWritesNothingAndCallsNoListener) {
    auto store = makeStore();
    int calls = 0;
    auto sub = store->onWrite([&](const JSONObject&) { ++calls; });
    EXPECT_FALSE(store->encode("ratio", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(store->encode("names", QList<QString>{"a", "b"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(store->decode<QList<QString>>("names"), (QList<QString>{"a", "b"}));
}

// --- listeners ------------------------------------------------------------------------

TEST_F(StoreTest, ListenersReceiveThePatchUntilTheirTokenGoes) {
    auto store = makeStore();
    store->write({{"old", 1}});
    QList<JSONObject> first, second;
    auto keep = store->onWrite([&](const JSONObject& p) { first.append(p); });
    {
        auto temporary = store->onWrite([&](const JSONObject& p) { second.append(p); });
        store->write({{"a", 1}});
    }
    store->write({{"b", 2}});
    keep.cancel();
    keep.cancel();
    store->write({{"c", 3}});

    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(JSONValue(first[0]), JSONValue::object({{"a", 1}}));
    EXPECT_EQ(JSONValue(first[1]), JSONValue::object({{"b", 2}}));
    EXPECT_EQ(second.size(), 1);
}

TEST_F(StoreTest, AListenerMayWriteAndCancelFromInsideItsCall) {
    auto store = makeStore();
    QStringList order;
    Subscription self;
    self = store->onWrite([&](const JSONObject& patch) {
        order.append(patch.firstKey());
        if (patch.contains("outer")) store->write({{"inner", (*store)["outer"].value()}});
        self.cancel();
    });
    auto other = store->onWrite([&](const JSONObject& patch) { order.append("other:" + patch.firstKey()); });
    store->write({{"outer", 1}});
    EXPECT_EQ((*store)["inner"], JSONValue(1));
    // The nested write is announced before the outer write returns.
    EXPECT_TRUE(order.contains("inner") || order.contains("other:inner"));
    EXPECT_TRUE(order.contains("other:outer"));
}

TEST_F(StoreTest, TokensOutliveTheirStoreHarmlessly) {
    Subscription token;
    {
        auto store = makeStore();
        token = store->onWrite([](const JSONObject&) {});
    }
    token.cancel();
    EXPECT_FALSE(token.isActive());
}

TEST_F(StoreTest, ConcurrentWritersAllReachTheFile) {
    auto store = makeStore();
    std::atomic<int> notified{0};
    auto sub = store->onWrite([&](const JSONObject&) { ++notified; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                store->write({{QString("k%1_%2").arg(t).arg(i), i}});
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(notified.load(), 40);
    EXPECT_EQ(fileValue().object()->size(), 40);
    EXPECT_EQ(JSONValue(store->read()), fileValue());
}

// --- the data folder ------------------------------------------------------------------

TEST(StoreDefaultDir, FollowsTheDataFolderVariableThenXdg) {
    const QString home = QDir::homePath();
    const QString cwd = QDir::currentPath();
    struct Case {
        std::optional<QByteArray> dataDir;
        std::optional<QByteArray> xdg;
        QString expected;
    };
    const Case cases[] = {
        {QByteArray("/srv/vetra"), QByteArray("/x"), "/srv/vetra"},
        {QByteArray("~/Vetra Data"), std::nullopt, home + "/Vetra Data"},
        {QByteArray("~"), std::nullopt, home},
        {QByteArray("rel/data"), std::nullopt, cwd + "/rel/data"},
        {QByteArray(""), QByteArray("/xdg/data"), "/xdg/data/Vetra Native"},
        {std::nullopt, QByteArray("/xdg/data"), "/xdg/data/Vetra Native"},
        {std::nullopt, std::nullopt, home + "/.local/share/Vetra Native"},
        {std::nullopt, QByteArray(""), home + "/.local/share/Vetra Native"},
        {std::nullopt, QByteArray("relative/xdg"), home + "/.local/share/Vetra Native"},
    };
    for (const auto& c : cases) {
        ScopedEnv data("VETRA_DATA_DIR", c.dataDir);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(VetraStore::defaultDir(), c.expected) << c.dataDir.value_or("<unset>").constData();
    }
}

TEST(StoreShared, IsOneStoreOverTheDataFolder) {
    TempDir tmp;
    ScopedEnv data("VETRA_DATA_DIR", tmp.path().toUtf8());
    VetraStore& a = VetraStore::shared();
    EXPECT_EQ(&a, &VetraStore::shared());
    EXPECT_EQ(VetraStore::fileName(), "vetra-store.json");
    EXPECT_TRUE(a.file().endsWith("/vetra-store.json"));
}

// Cases of one process each get an empty store in a folder of their own, and whatever holds
// the shared store (its reference, a subscription) follows it there and back.
TEST(StoreShared, ATestStoreIsFreshAndGoesBackWhereItWas) {
    VetraStore& shared = VetraStore::shared();
    const QString before = shared.file();
    shared.write({{"kept", JSONValue(1.0)}});
    int heard = 0;
    const Subscription listening = shared.onWrite([&](const JSONObject&) { ++heard; });
    {
        vetra::test::ScopedTestStore fresh;
        EXPECT_EQ(&fresh.store(), &shared);
        EXPECT_EQ(shared.file(), fresh.dir().file("vetra-store.json"));
        EXPECT_EQ(VetraStore::defaultDir(), fresh.path());
        EXPECT_TRUE(shared.read().isEmpty());
        shared.write({{"case", JSONValue(2.0)}});
        EXPECT_EQ(heard, 1);
        EXPECT_TRUE(fresh.dir().read("vetra-store.json").contains("\"case\""));
        QFile earlier(before);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_FALSE(earlier.readAll().contains("\"case\""));
    }
    EXPECT_EQ(shared.file(), before);
    EXPECT_EQ(shared.value("kept"), JSONValue(1.0));
    EXPECT_FALSE(shared.value("case"));
    shared.write({{"kept", JSONValue(3.0)}});
    EXPECT_EQ(heard, 2);
}

} // namespace

// On a disk that is full the store keeps what it was given in memory, says that its saves fail
// once (not once per write), and saves it all when asked again once room has come back.
TEST(VetraStore, AFullDiskIsToldOnceAndEverythingIsSavedOnceRoomReturns) {
    if (!test::FullDisk::allowed()) GTEST_SKIP() << test::FullDisk::why();
    test::FullDisk disk("VetraStore.AFullDiskIsToldOnceAndEverythingIsSavedOnceRoomReturns");
    if (!disk.here()) return;
    VetraStore store(disk.folder());
    store.write({{"theme", JSONValue("dark")}});
    QList<int> told;
    auto sub = store.onSaveProblem([&](int error) { told << error; });
    disk.fill();

    store.write({{"pinnedSites", JSONValue("one")}});
    store.write({{"reminder", JSONValue("two")}});
    EXPECT_EQ(told, QList<int>{ENOSPC});
    EXPECT_EQ(store.saveProblem(), ENOSPC);
    EXPECT_EQ(store["reminder"]->string(), QStringLiteral("two")) << "what was written is kept meanwhile";
    EXPECT_FALSE(store.saveAgain()) << "no room yet";
    EXPECT_EQ(told, QList<int>{ENOSPC});

    disk.makeRoom();
    EXPECT_TRUE(store.saveAgain());
    EXPECT_EQ(told, (QList<int>{ENOSPC, 0}));
    EXPECT_EQ(store.saveProblem(), 0);
    VetraStore fresh(disk.folder());
    EXPECT_EQ(fresh["pinnedSites"]->string(), QStringLiteral("one"));
    EXPECT_EQ(fresh["reminder"]->string(), QStringLiteral("two"));
    EXPECT_EQ(fresh["theme"]->string(), QStringLiteral("dark"));
}

// A damaged store file is kept aside at the first save, and the store says where.
TEST(VetraStore, ADamagedFileKeptAsideSaysWhere) {
    test::TempDir dir;
    dir.write(VetraStore::fileName(), "{ not json");
    VetraStore store(dir.path(), [] { return 1.7e12; });
    EXPECT_FALSE(store.keptAside());
    store.write({{"theme", JSONValue("dark")}});
    const auto kept = store.keptAside();
    ASSERT_TRUE(kept);
    QFile copy(*kept);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("{ not json"));
    EXPECT_TRUE(kept->startsWith(dir.file(VetraStore::fileName()) + ".corrupt-")) << kept->toStdString();
}
