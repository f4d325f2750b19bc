// A read-and-replace of one key under the store's lock: no write can slip in between.
#include "VetraCore/Store/VetraStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vetra;
using vetra::test::TempDir;

TEST(StoreUpdate, ConcurrentAppendsAreAllKept) {
    TempDir dir;
    VetraStore store(dir.path());
    std::atomic<int> heard = 0;
    auto sub = store.onWrite([&](const JSONObject& patch) {
        if (patch.contains("list")) ++heard;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i)
                store.update("list", [&](const std::optional<JSONValue>& current) -> std::optional<JSONValue> {
                    JSONArray items = current ? current->items() : JSONArray{};
                    items.append(t * 100 + i);
                    return JSONValue(items);
                });
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(store["list"]->items().size(), 100);
    EXPECT_EQ(heard, 100);
    // Giving nothing back leaves the key and says nothing.
    store.update("list", [](const std::optional<JSONValue>&) { return std::optional<JSONValue>(); });
    EXPECT_EQ(heard, 100);
    store.reload();
    EXPECT_EQ(store["list"]->items().size(), 100);
}

// Two keys read and written together while single-key updates of one of them race it: no
// update of either kind is lost.
TEST(StoreUpdate, SeveralKeysAtOnceUnderTheLock) {
    TempDir dir;
    VetraStore store(dir.path());
    std::thread writer([&store] {
        for (int i = 0; i < 50; ++i)
            store.update("a", [](const std::optional<JSONValue>& current) -> std::optional<JSONValue> {
                JSONArray items = current ? current->items() : JSONArray{};
                items.append(-1);
                return JSONValue(items);
            });
    });
    for (int i = 0; i < 50; ++i)
        store.update([](const JSONObject& current) {
            JSONArray a = lookupMember(current, "a").value_or(JSONValue(JSONArray{})).items();
            a.append(1);
            return JSONObject{{"a", a}, {"count", double(a.size())}};
        });
    writer.join();
    EXPECT_EQ(store["a"]->items().size(), 100);
    EXPECT_TRUE(store.update([](const JSONObject&) { return JSONObject(); }).contains("a"));
}
