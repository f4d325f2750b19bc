// A paste from the panel's clipboard over the real notch controller: the panel closes for the
// paste, so a paste that does not go through is told on the pill, not in the panel's toast.
#include "../Notch/ControllerRig.h"
#include "ShelfRig.h"

#include <gtest/gtest.h>
#include <QCoroTask>

using namespace vetra;
using namespace vetra::test;

TEST(PasteOnThePill, APasteThatFailsAfterThePanelClosedIsToldOnThePill) {
    ControllerRig notch;
    notch.c->wireContext();
    ShelfRig rig;
    rig.keys.frontWindow = PasteWindow{9, 100, QStringLiteral("kate")};
    rig.keys.outcome = PasteKeys::Outcome::notActive;
    ShelfHub::Deps d;
    d.store = &rig.store;
    d.files = &rig.files;
    d.http = &rig.http;
    d.iconDir = rig.data.file(QStringLiteral("Favicons"));
    d.clipboard = &rig.board;
    d.keys = &rig.keys;
    d.browsers = &rig.browsers;
    d.now = [&rig] { return rig.clock; };
    d.screensOn = [] { return true; };
    TileContext& ctx = notch.ctx;
    d.tell = [&ctx](const QString& text) { ctx.toast(text, 2.6); };
    d.tellOnPill = ShelfHub::pillOf(ctx);
    d.collapse = [&ctx] { ctx.collapse(); };
    ShelfHub hub(std::move(d));
    hub.clips().record(QStringLiteral("x"), {}, std::nullopt, {}, std::nullopt);

    notch.c->expand();
    ASSERT_EQ(notch.island.mode_, IslandMode::expanded);
    QCoro::waitFor(hub.paste(hub.clips().entries().first()));
    EXPECT_NE(notch.island.mode_, IslandMode::expanded) << "the panel closed for the paste";
    ASSERT_FALSE(notch.island.peeks.isEmpty()) << "the pill says it";
    EXPECT_EQ(notch.island.peeks.last().title, QStringLiteral("Copied"));
    EXPECT_EQ(notch.island.peeks.last().sub, QStringLiteral("Press Ctrl+V to paste"));
    EXPECT_EQ(notch.island.mode_, IslandMode::peek);
    EXPECT_EQ(rig.board.content.text, QStringLiteral("x")) << "the copy waits on the clipboard";
}
