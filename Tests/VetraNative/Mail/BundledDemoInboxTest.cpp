#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/TestEnv.h"
#include "VetraCore/Mail/FixtureProvider.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

// The application carries the demo inbox among its resources (registered with the others by
// ensureResources, which the start-up calls before any feature runs).
TEST(BundledDemoInbox, TheAppShipsTheDemoMail) {
    Theme::ensureResources();
    ScopedEnv unset("VETRA_MAIL_FIXTURES", std::nullopt);
    Env::resetForTesting();
    const auto dir = FixtureProvider::bundledDir();
    ASSERT_EQ(dir, QString(":/MailFixtures"));
    auto provider = FixtureProvider::create(*dir, std::make_shared<HoldForApproval>());
    ListOptions options;
    options.sinceHours = 336;
    const auto listed = run(provider->listRecent(options));
    ASSERT_TRUE(listed.value);
    EXPECT_EQ(listed.value->size(), 25);
    EXPECT_EQ(listed.value->first().id, "04-checkout-500s");
    Env::resetForTesting();
}
