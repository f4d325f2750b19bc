#include "VetraNative/Setup/Permissions.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <mutex>

using namespace vetra;
using Setup::PermissionGrant;
using Setup::PermissionKind;

namespace {

// Notifications turn granted once asked; everything else keeps its first answer.
class FakeProbe : public PermissionProbe {
public:
    PermissionGrant read(PermissionKind kind) override {
        std::lock_guard lock(m_);
        if (kind == PermissionKind::notifications)
            return notifyAsked_ ? PermissionGrant::granted : PermissionGrant::notAsked;
        if (kind == PermissionKind::focus) return PermissionGrant::denied;
        return PermissionGrant::unavailable;
    }
    void ask(PermissionKind kind) override {
        std::lock_guard lock(m_);
        asked.append(kind);
        if (kind == PermissionKind::notifications) notifyAsked_ = true;
    }
    std::mutex m_;
    QList<PermissionKind> asked;
    bool notifyAsked_ = false;
};

void spin(const bool& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(Permissions, AskAllAsksOnlyWhatIsNotAskedAndUnavailableCountsAsSettled) {
    auto owned = std::make_unique<FakeProbe>();
    FakeProbe* probe = owned.get();
    Permissions p(std::move(owned));
    EXPECT_FALSE(p.allAsked());
    EXPECT_EQ(p.grantedCount(), 0);

    bool refreshed = false;
    p.refresh([&] { refreshed = true; });
    spin(refreshed);
    ASSERT_TRUE(refreshed);
    EXPECT_FALSE(p.allAsked());
    EXPECT_EQ(Setup::grantOf(p.states(), PermissionKind::notifications), PermissionGrant::notAsked);

    bool done = false, second = false;
    p.askAll([&] { done = true; });
    EXPECT_TRUE(p.asking());
    p.askAll([&] { second = true; });
    spin(done);
    ASSERT_TRUE(done);
    EXPECT_FALSE(second);
    EXPECT_FALSE(p.asking());
    EXPECT_EQ(probe->asked, QList<PermissionKind>{PermissionKind::notifications});
    EXPECT_TRUE(p.allAsked());
    EXPECT_EQ(p.grantedCount(), 1);
}
