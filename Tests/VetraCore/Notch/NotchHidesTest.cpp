#include "VetraCore/Notch/NotchHides.h"

#include "VetraCore/Store/VetraStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

LiveSession session(const QString& id, LiveActivity activity = LiveActivity::tool,
                    std::optional<WaitReason> reason = std::nullopt) {
    LiveSession s;
    s.id = id;
    s.activity = activity;
    s.waitingFor = reason;
    return s;
}

QStringList ids(const QList<LiveSession>& sessions) {
    QStringList out;
    for (const LiveSession& s : sessions) out << s.id;
    return out;
}

} // namespace

TEST(NotchHides, AHiddenSessionComesBackForGoodOnlyWhenItAsks) {
    struct Case {
        LiveActivity activity;
        std::optional<WaitReason> reason;
        bool back;
    };
    for (const Case& k : {Case{LiveActivity::waiting, WaitReason::approval, true},
                          Case{LiveActivity::waiting, WaitReason::answer, true},
                          Case{LiveActivity::waiting, WaitReason::plan, true},
                          Case{LiveActivity::waiting, WaitReason::reply, false},
                          Case{LiveActivity::waiting, std::nullopt, false},
                          Case{LiveActivity::tool, WaitReason::approval, false},
                          Case{LiveActivity::finished, std::nullopt, false}}) {
        NotchHides hides{{"b"}};
        const QList<LiveSession> shown = hides.pill({session("a"), session("b", k.activity, k.reason), session("c")});
        EXPECT_EQ(ids(shown), k.back ? QStringList({"a", "b", "c"}) : QStringList({"a", "c"})) << int(k.activity);
        EXPECT_EQ(hides.isHidden("b"), !k.back);
        // Once back it stays back when the ask is answered.
        EXPECT_EQ(ids(hides.pill({session("b")})), k.back ? QStringList{"b"} : QStringList{});
    }
}

TEST(NotchHides, NoticesOfAHiddenSessionGoQuietUnlessTheyAsk) {
    struct Case {
        QString id;
        Notice::Kind kind;
        std::optional<WaitReason> reason;
        bool quiet;
    };
    for (const Case& k : {Case{"h", Notice::Kind::arrival, std::nullopt, true},
                          Case{"h", Notice::Kind::finished, std::nullopt, true},
                          Case{"h", Notice::Kind::waiting, WaitReason::reply, true},
                          Case{"h", Notice::Kind::waiting, WaitReason::approval, false},
                          Case{"h", Notice::Kind::waiting, WaitReason::plan, false},
                          Case{"v", Notice::Kind::arrival, std::nullopt, false},
                          Case{"v", Notice::Kind::waiting, WaitReason::reply, false}}) {
        Notice n;
        n.id = k.id;
        n.kind = k.kind;
        n.waitingFor = k.reason;
        EXPECT_EQ(NotchHides{{"h"}}.quiets(n), k.quiet) << k.id.toStdString() << int(k.kind);
    }
}

TEST(NotchHides, TheStoreKeepsASortedArrayAndReadsOnlyItsText) {
    test::TempDir dir;
    VetraStore store(dir.path());
    NotchHides hides;
    for (const char* id : {"s-4", "b", "s-10", "a", "z", "m"}) hides.hide(id);
    hides.save(store);
    EXPECT_EQ(store[QStringLiteral("notchHidden")], JSONValue::array({"a", "b", "m", "s-10", "s-4", "z"}));
    EXPECT_EQ(NotchHides::load(store), hides);

    struct Case {
        JSONValue stored;
        QSet<QString> ids;
    };
    for (const Case& k : {Case{JSONValue::array({"x", 3, nullptr, "y", JSONValue::array({"z"})}), {"x", "y"}},
                          Case{JSONValue("x"), {}}, Case{JSONValue::object({{"x", true}}), {}}, Case{JSONValue(), {}}}) {
        store.write(JSONObject{{QStringLiteral("notchHidden"), k.stored}});
        EXPECT_EQ(NotchHides::load(store).ids, k.ids);
    }
    test::TempDir empty;
    VetraStore none(empty.path());
    EXPECT_TRUE(NotchHides::load(none).ids.isEmpty());
}
