#include "ShelfRig.h"

#include "Support/EventLoop.h"
#include "Support/PaintedWords.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Shelf/Views/ShelfTiles.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::ShelfRig;
using vetra::test::waitFor;

namespace {

struct PickerRig : ShelfRig {
    ClipPicker picker{*hub, true};
    std::optional<bool> closed;
    PickerRig() {
        keys.frontWindow = PasteWindow{77, 500, QStringLiteral("gedit")};
        hub->clipboard().start();
        picker.onClosed = [this](bool pasted) { closed = pasted; };
    }
    void copies(int n) {
        for (int i = n; i >= 1; --i) copyText(QStringLiteral("copy %1").arg(i));
    }
    bool press(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) { return picker.key(key, mods, text); }
};

} // namespace

TEST(ClipPicker, ReturnPastesTheSelectedEntryIntoTheWindowTheUserWasIn) {
    PickerRig rig;
    rig.copies(3);
    rig.picker.open();
    EXPECT_EQ(rig.picker.target(), rig.keys.frontWindow);
    EXPECT_TRUE(rig.press(Qt::Key_Down));
    EXPECT_TRUE(rig.press(Qt::Key_Return));
    EXPECT_TRUE(rig.press(Qt::Key_Return)); // a second Return during the flash does nothing
    ASSERT_EQ(rig.board.written.size(), 1);
    EXPECT_EQ(rig.board.written.first().text, QStringLiteral("copy 2"));
    EXPECT_EQ(rig.texts().first(), QStringLiteral("copy 2"));
    ASSERT_TRUE(waitFor([&] { return rig.closed.has_value(); }));
    EXPECT_TRUE(*rig.closed);
    ASSERT_EQ(rig.keys.pasted.size(), 1);
    EXPECT_EQ(rig.keys.pasted.first().window, 77u);
    EXPECT_FALSE(rig.picker.isVisible());
}

TEST(ClipPicker, EscapeAndCtrlWCloseWithoutPasting) {
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_W)}) {
        PickerRig rig;
        rig.copies(2);
        rig.picker.open();
        EXPECT_TRUE(rig.press(key, key == Qt::Key_W ? Qt::ControlModifier : Qt::NoModifier));
        ASSERT_TRUE(waitFor([&] { return rig.closed.has_value(); }));
        EXPECT_FALSE(*rig.closed);
        EXPECT_TRUE(rig.keys.pasted.isEmpty());
        EXPECT_TRUE(rig.board.written.isEmpty());
    }
}

TEST(ClipPicker, TypingFiltersAndOtherKeysPassOn) {
    PickerRig rig;
    rig.copies(3);
    rig.picker.open();
    EXPECT_TRUE(rig.press(Qt::Key_A, {}, QStringLiteral("a")));
    EXPECT_TRUE(rig.press(Qt::Key_B, {}, QStringLiteral("b")));
    EXPECT_TRUE(rig.press(Qt::Key_C, {}, QStringLiteral("c")));
    EXPECT_TRUE(rig.press(Qt::Key_Backspace));
    EXPECT_EQ(rig.picker.model().query, QStringLiteral("ab"));
    EXPECT_TRUE(rig.press(Qt::Key_Backspace, Qt::ControlModifier));
    EXPECT_EQ(rig.picker.model().query, QString());
    EXPECT_FALSE(rig.press(Qt::Key_Tab, {}, QStringLiteral("\t")));
    EXPECT_FALSE(rig.press(Qt::Key_Left));
    EXPECT_FALSE(rig.press(Qt::Key_F5));
    EXPECT_FALSE(rig.press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")));
    EXPECT_FALSE(rig.press(Qt::Key_0, Qt::ControlModifier, QStringLiteral("0")));
    EXPECT_TRUE(rig.press(Qt::Key_2, {}, QStringLiteral("2")));
    EXPECT_EQ(rig.picker.model().entries().size(), 1);
}

TEST(ClipPicker, CtrlDigitPicksAVisibleRowAndBeyondIsTakenButDoesNothing) {
    PickerRig rig;
    rig.copies(5);
    rig.picker.open();
    EXPECT_TRUE(rig.press(Qt::Key_7, Qt::ControlModifier, QStringLiteral("7")));
    EXPECT_TRUE(rig.board.written.isEmpty());
    EXPECT_TRUE(rig.press(Qt::Key_3, Qt::ControlModifier, QStringLiteral("3")));
    ASSERT_EQ(rig.board.written.size(), 1);
    EXPECT_EQ(rig.board.written.first().text, QStringLiteral("copy 3"));
}

TEST(ClipPicker, WithoutAWindowToGoBackToThePickOnlyCopies) {
    PickerRig rig;
    rig.keys.frontWindow.reset();
    rig.copies(1);
    rig.picker.open();
    rig.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return rig.closed.has_value(); }));
    EXPECT_FALSE(*rig.closed);
    EXPECT_TRUE(rig.keys.pasted.isEmpty());
    // The picker has gone: the pill says how to paste it.
    EXPECT_TRUE(rig.told.isEmpty());
    EXPECT_EQ(rig.onPill, QStringList{"Copied / Press Ctrl+V to paste"});
    EXPECT_EQ(rig.board.content.text, QStringLiteral("copy 1"));
}

// Assistive technology reads what the card shows: the search line with the query, a button per
// row named by the copy, with the selected one marked; pressing a row picks it as a click does.
TEST(ClipPicker, AssistiveTechnologyReadsTheRowsAndPressesOne) {
    PickerRig rig;
    rig.copies(3);
    rig.picker.open();
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&rig.picker);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::Dialog);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Clipboard"));
    ASSERT_EQ(card->childCount(), 4) << "the search line and three rows";
    QAccessibleInterface* search = card->child(0);
    EXPECT_EQ(search->role(), QAccessible::EditableText);
    EXPECT_EQ(search->text(QAccessible::Name), QStringLiteral("Search what you copied"));
    const QStringList names{QStringLiteral("copy 1"), QStringLiteral("copy 2"), QStringLiteral("copy 3")};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* row = card->child(i + 1);
        SCOPED_TRACE(i);
        EXPECT_EQ(row->role(), QAccessible::Button);
        EXPECT_EQ(row->text(QAccessible::Name), names[i]);
        EXPECT_TRUE(row->text(QAccessible::Description).startsWith(QStringLiteral("Text \u00B7 ")));
        EXPECT_EQ(row->state().selected, i == 0);
        EXPECT_EQ(card->indexOfChild(row), i + 1);
    }
    EXPECT_TRUE(rig.press(Qt::Key_Down));
    EXPECT_TRUE(card->child(2)->state().selected) << "the selection follows the arrow keys";

    EXPECT_TRUE(rig.press(Qt::Key_3, {}, QStringLiteral("3")));
    EXPECT_EQ(search->text(QAccessible::Value), QStringLiteral("3"));
    ASSERT_EQ(card->childCount(), 2) << "the rows the query leaves";
    QAccessibleInterface* three = card->child(1);
    EXPECT_EQ(three->text(QAccessible::Name), QStringLiteral("copy 3"));
    ASSERT_TRUE(three->actionInterface());
    ASSERT_EQ(three->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    three->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(rig.board.written.size(), 1);
    EXPECT_EQ(rig.board.written.first().text, QStringLiteral("copy 3"));
    ASSERT_TRUE(waitFor([&] { return rig.closed.has_value(); }));
    EXPECT_TRUE(*rig.closed);
}

// A row read aloud keeps its interface only while its entry is in the history: one that has
// gone takes it along once the card is read again.
TEST(ClipPicker, ARowGoneFromTheHistoryTakesItsInterfaceAlong) {
    PickerRig rig;
    rig.copies(2);
    rig.picker.open();
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&rig.picker);
    ASSERT_TRUE(card);
    ASSERT_EQ(card->childCount(), 3);
    QAccessibleInterface* second = card->child(2);
    ASSERT_EQ(second->text(QAccessible::Name), QStringLiteral("copy 2"));
    const QAccessible::Id gone = QAccessible::uniqueId(second);
    const QAccessible::Id kept = QAccessible::uniqueId(card->child(1));
    const QString id = rig.hub->clips().entries().at(1).id;
    rig.hub->clips().remove(id);
    rig.copyText(QStringLiteral("copy 3"));
    ASSERT_EQ(card->childCount(), 3);
    EXPECT_EQ(card->child(1)->text(QAccessible::Name), QStringLiteral("copy 3"));
    EXPECT_EQ(QAccessible::accessibleInterface(gone), nullptr) << "the row gone from the history kept its interface";
    EXPECT_NE(QAccessible::accessibleInterface(kept), nullptr) << "a row still shown lost its interface";
}

// With the history off the card says so and offers its "Turn on" as a button.
TEST(ClipPicker, AssistiveTechnologyTurnsTheHistoryOn) {
    PickerRig rig;
    rig.hub->clipboard().setEnabled(false);
    rig.picker.open();
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&rig.picker);
    ASSERT_TRUE(card);
    ASSERT_EQ(card->childCount(), 3) << "the search line, the sentence and its button";
    EXPECT_EQ(card->child(1)->role(), QAccessible::StaticText);
    EXPECT_EQ(card->child(1)->text(QAccessible::Name), rig.picker.emptyText());
    QAccessibleInterface* turnOn = card->child(2);
    EXPECT_EQ(turnOn->role(), QAccessible::Button);
    EXPECT_EQ(turnOn->text(QAccessible::Name), QStringLiteral("Turn on"));
    turnOn->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(rig.hub->clipboard().enabled());
    EXPECT_FALSE(turnOn->isValid()) << "the button has gone with the empty state";
    EXPECT_EQ(card->childCount(), 2) << "the search line and the sentence of an empty history";
}

// Renders the picker and the three tiles light and dark for a look by eye.
TEST(ClipPicker, RendersLightAndDark) {
    TileContext ctx;
    PickerRig rig;
    rig.clock = double(QDateTime::currentMSecsSinceEpoch()) - 5 * 60000;
    rig.keys.frontWindow = PasteWindow{1, 2, QStringLiteral("firefox")};
    rig.copyText(QStringLiteral("https://youtu.be/dQw4w9WgXcQ"));
    rig.copyText(QStringLiteral("Meeting notes: ship the shelf on Friday"));
    rig.copyText(QStringLiteral("www.debian.org/releases"));
    rig.keys.frontWindow = PasteWindow{1, 2, QStringLiteral("kate")};
    rig.copyText(QStringLiteral("  git commit -m \"Clipboard picker\"  \n second line"));
    const QString dir = qEnvironmentVariable("VETRA_SHOTS_DIR");
    rig.hub->drop({QUrl::fromLocalFile(rig.data.write(QStringLiteral("notes.txt"), "hello")),
                   QUrl::fromLocalFile(rig.data.write(QStringLiteral("report.pdf"), "%PDF-1.4"))});
    for (ThemeName scheme : {ThemeName::light, ThemeName::dark}) {
        ThemeController::shared().choose(scheme == ThemeName::dark ? ThemePref::dark : ThemePref::light);
        rig.picker.open();
        rig.press(Qt::Key_Down);
        const QImage shot = rig.picker.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        const TileList tiles = ShelfTilesNative::makeWith(*rig.hub);
        ASSERT_EQ(tiles.size(), 3);
        if (dir.isEmpty()) continue;
        const QString name = scheme == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
        shot.save(QDir(dir).filePath(QStringLiteral("picker-%1.png").arg(name)));
        for (const auto& tile : tiles) {
            std::unique_ptr<QWidget> body(tile->body(ctx));
            body->resize(int(tile->spec().width), 300);
            QImage image(body->size(), QImage::Format_ARGB32);
            image.fill(ThemeController::scheme() == ThemeName::dark ? QColor(40, 40, 44) : QColor(250, 250, 252));
            body->render(&image, {}, {}, QWidget::DrawChildren);
            image.save(QDir(dir).filePath(QStringLiteral("tile-%1-%2.png").arg(tile->spec().id, name)));
        }
        rig.picker.close(false);
        waitFor([&] { return !rig.picker.isVisible(); });
    }
}

// The card drops in (fading in, from 0.96 of its size) and the one highlight glides from row
// to row as the selection moves, on the layer engine's clock.
TEST(ClipPicker, TheCardComesInAndTheHighlightGlides) {
    double t = 1000;
    FrameClock::shared().setTimeSource([&t] { return t; });
    const auto step = [&t](double seconds) {
        t += seconds;
        FrameClock::shared().tick();
    };
    {
        PickerRig rig;
        rig.copies(3);
        rig.picker.open();
        EXPECT_LT(rig.picker.shownValue(), 0.05);
        step(1);
        EXPECT_NEAR(rig.picker.shownValue(), 1, 0.01);
        rig.picker.grab();
        EXPECT_EQ(rig.picker.highlightAt(), 0);
        rig.press(Qt::Key_Down);
        rig.picker.grab(); // the paint sees the new selection and sets the glide off
        step(0.04);
        EXPECT_GT(rig.picker.highlightAt(), 0.01);
        EXPECT_LT(rig.picker.highlightAt(), 0.99) << "on its way, not jumped";
        step(1);
        EXPECT_NEAR(rig.picker.highlightAt(), 1, 0.01);
        rig.picker.close(false);
        step(1);
        EXPECT_NEAR(rig.picker.shownValue(), 0, 0.01);
    }
    FrameClock::shared().setTimeSource({});
}

// Another window taking the focus closes the picker without pasting; a deactivation Qt tells
// while the window manager still names the picker as active (late focus events of the
// shortcut's key grab) leaves it open.
TEST(ClipPicker, ItClosesOnDeactivationOnlyWhenTheKeysHaveReallyGone) {
    const struct {
        const char* what;
        bool pickerStillActive;
        bool closes;
    } cases[] = {
        {"another window has the keys", false, true},
        {"the window manager still names the picker", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShelfRig rig;
        rig.hub->clipboard().start();
        ClipPicker picker{*rig.hub, false};
        std::optional<bool> closed;
        picker.onClosed = [&closed](bool pasted) { closed = pasted; };
        picker.open();
        ASSERT_TRUE(picker.isVisible());
        rig.keys.activeWindow = c.pickerStillActive ? quint32(picker.winId()) : 77;
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&picker, &deactivate);
        if (c.closes) {
            ASSERT_TRUE(waitFor([&] { return closed.has_value(); }));
            EXPECT_FALSE(*closed) << "nothing is pasted";
            EXPECT_FALSE(picker.isVisible());
        } else {
            test::turnTheLoop();
            EXPECT_TRUE(picker.open_()) << "the picker stays up";
            EXPECT_FALSE(closed.has_value());
        }
    }
}

// A clip over the size cap is said too large on the picker, empty or not, until a copy goes in.
TEST(ClipPicker, SaysACopyWasTooLargeToKeep) {
    PickerRig rig;
    rig.copyText(QString(10'000'000, QChar(u'x')));
    rig.picker.open();
    EXPECT_TRUE(test::PaintedWords(rig.picker).pieces().join(u' ').contains(
        QStringLiteral("What you copied last was too large to keep.")))
        << test::PaintedWords(rig.picker).pieces().join(u'|').toStdString();
    rig.copyText(QStringLiteral("small"));
    EXPECT_FALSE(test::PaintedWords(rig.picker).pieces().join(u' ').contains(QStringLiteral("too large")));
    rig.copyText(QString(10'000'000, QChar(u'y')));
    EXPECT_TRUE(test::PaintedWords(rig.picker).pieces().contains(QStringLiteral("Last copy too large to keep")))
        << test::PaintedWords(rig.picker).pieces().join(u'|').toStdString();
}
