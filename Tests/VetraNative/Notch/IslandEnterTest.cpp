// The pointer entering the island is a hover of its own: Qt drops a move to the point where
// the pointer last was, so a pointer coming back to that point brings only its entry.
#include "IslandFixture.h"

#include <QEnterEvent>

namespace vetra {
namespace {

class IslandEnterTest : public IslandFixture {
protected:
    QList<std::optional<IslandHover>> hovers;

    void SetUp() override {
        IslandFixture::SetUp();
        view->onHover = [this](std::optional<IslandHover> h) { hovers << h; };
    }
    void enter(QPointF at) {
        QEnterEvent e(at, at, view->mapToGlobal(at));
        QApplication::sendEvent(view.get(), &e);
    }
    void leave() {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(view.get(), &e);
    }
};

TEST_F(IslandEnterTest, AnEntryOnThePillIsAHoverEvenWithoutAMove) {
    const QPointF onPill(458, 2); // the pill's middle, at the top edge
    enter(onPill);
    ASSERT_EQ(hovers.size(), 1);
    EXPECT_TRUE(hovers[0].has_value());
    // A move to the same point adds nothing.
    mouse(QEvent::MouseMove, onPill);
    EXPECT_EQ(hovers.size(), 1);
    leave();
    ASSERT_EQ(hovers.size(), 2);
    EXPECT_FALSE(hovers[1].has_value());
    // Back at the very same point: a hover again.
    enter(onPill);
    ASSERT_EQ(hovers.size(), 3);
    EXPECT_TRUE(hovers[2].has_value());
    leave();

    // An entry far beside the pill is no hover.
    hovers.clear();
    enter(QPointF(30, 2));
    EXPECT_TRUE(hovers.isEmpty());
}

} // namespace
} // namespace vetra
