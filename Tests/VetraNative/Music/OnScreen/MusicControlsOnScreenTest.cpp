// The music tile's own controls as a pointer meets them: the tile in its card on a private
// X server with openbox, pressed, dragged and let go through XTest. The volume card of the
// sheet (its mute and its drawn track) and the progress line under the poster (a drag seeks
// once, on release).
#include "../MusicTileRig.h"
#include "../../Notch/Window/XTestInput.h"

#include "Support/EventLoop.h"
#include "VetraNative/Music/Views/MusicTile.h"
#include "VetraNative/Music/Views/VolumeCard.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Theme/ToolTips.h"
#include "Support/RootScreen.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QWindow>
#include <xcb/xtest.h>

using namespace vetra;
using vetra::test::TileRig;
using vetra::test::waitFor;

namespace {

X11Connection& xconn() { return *X11Connection::shared(); }

void press(QPoint at) {
    vetra::test::pointTo(xconn(), at);
    xcb_test_fake_input(xconn().xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xconn().flush();
}
void release() {
    xcb_test_fake_input(xconn().xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xconn().flush();
}
// Moves the held pointer in steps, as a hand drags.
void dragTo(QPoint from, QPoint to) {
    for (int i = 1; i <= 8; ++i) {
        vetra::test::pointTo(xconn(), from + (to - from) * i / 8);
        vetra::test::turnTheLoop();
    }
}

// The tile in its card, in a window of its own at a known place.
struct Card {
    TileRig rig;
    MusicTile tile{rig.music.get(), rig.nowPlaying.get(), rig.pulse};
    std::unique_ptr<TileFrame> frame;

    void show() {
        frame = std::make_unique<TileFrame>(tile, rig.ctx, 330, nullptr);
        frame->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // As the panel's window does, the card shows its tips without being the active window.
        frame->setAttribute(Qt::WA_AlwaysShowToolTips);
        frame->setGeometry(200, 120, 360, 330);
        frame->show();
        EXPECT_TRUE(waitFor([&] { return frame->windowHandle() && frame->windowHandle()->isExposed(); }));
        vetra::test::turnTheLoop();
    }
    // Where a child widget's point is on the screen.
    static QPoint at(const QWidget* w, QPointF p) { return w->mapToGlobal(p.toPoint()); }
};

TEST(MusicControlsOnScreen, TheVolumeCardMutesToWhatItHeldAndItsTrackSetsTheLevel) {
    if (!xconn().available() || !xconn().hasXTest()) GTEST_SKIP() << "no X display with XTest";
    Theme::setSkin(Skin::og);
    ThemeController::shared().choose(ThemePref::light);
    Card card;
    card.rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Our Song"), QStringLiteral("Chan"), 200});
    card.rig.music->setVolume(40);
    card.tile.setSheet(true);
    card.show();
    auto* button = card.frame->findChild<VolumeButton*>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitFor([&] { return button->isVisible(); })) << "no volume button on the sheet";
    EXPECT_EQ(button->accessibleName(), "Volume");

    // Opened by its click, the card shows the service's level.
    vetra::test::click(xconn(), Card::at(button, button->rect().center()));
    ASSERT_TRUE(waitFor([&] { return button->row() && button->row()->isVisible(); })) << "the card never opened";
    EXPECT_TRUE(button->on());
    VolumeRow* row = button->row();
    EXPECT_EQ(row->value(), 40);
    QAbstractButton* mute = row->muteButton();
    ASSERT_NE(row->track(), nullptr) << "og draws its own track";
    EXPECT_EQ(mute->accessibleName(), "Mute");

    struct Step {
        const char* what;
        std::function<void()> act;
        int volume;
        const char* muteLabel;
    };
    const QWidget* track = row->track();
    auto onTrack = [&](double share) {
        return Card::at(track, QPointF(track->width() * share, track->height() / 2.0));
    };
    const Step steps[] = {
        {"mute at 40", [&] { vetra::test::click(xconn(), Card::at(mute, mute->rect().center())); }, 0, "Unmute"},
        {"unmute", [&] { vetra::test::click(xconn(), Card::at(mute, mute->rect().center())); }, 40, "Mute"},
        {"a press at the track's 5%", [&] { vetra::test::click(xconn(), onTrack(0.05)); }, 5, "Mute"},
        {"mute at 5", [&] { vetra::test::click(xconn(), Card::at(mute, mute->rect().center())); }, 0, "Unmute"},
        {"unmute after 5", [&] { vetra::test::click(xconn(), Card::at(mute, mute->rect().center())); }, 10, "Mute"},
        {"a drag past the track's end",
         [&] {
             press(onTrack(0.5));
             dragTo(onTrack(0.5), onTrack(1.0) + QPoint(60, 0));
             release();
         },
         100, "Mute"},
        {"a drag to the track's start",
         [&] {
             press(onTrack(0.8));
             dragTo(onTrack(0.8), onTrack(0.0) - QPoint(40, 0));
             release();
         },
         0, "Unmute"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(waitFor([&] { return card.rig.music->volume() == s.volume; }))
            << "the service holds " << card.rig.music->volume();
        EXPECT_EQ(row->value(), s.volume);
        EXPECT_EQ(mute->accessibleName().toStdString(), s.muteLabel);
    }

    // A click on the button again closes the card; a new card starts afresh: the level shown
    // is the service's, and an unmute there brings back 70.
    vetra::test::click(xconn(), Card::at(button, button->rect().center()));
    ASSERT_TRUE(waitFor([&] { return !button->popover()->presented(); })) << "the card stays";
    EXPECT_FALSE(button->on());
    vetra::test::click(xconn(), Card::at(button, button->rect().center()));
    ASSERT_TRUE(waitFor([&] { return button->row() && button->row()->isVisible(); }));
    row = button->row();
    EXPECT_EQ(row->value(), 0);
    vetra::test::click(xconn(), Card::at(row->muteButton(), row->muteButton()->rect().center()));
    EXPECT_TRUE(waitFor([&] { return card.rig.music->volume() == 70; })) << card.rig.music->volume();
    button->popover()->setPresented(false);
}

// The rules the row keeps whatever the pointer does.
TEST(MusicControlsOnScreen, TheRowsRulesForMuteTrackAndWholeNumbers) {
    EXPECT_EQ(VolumeRow::toggleMute(40, 70).value, 0);
    EXPECT_EQ(VolumeRow::toggleMute(40, 70).before, 40);
    EXPECT_EQ(VolumeRow::toggleMute(0, 40).value, 40);
    EXPECT_EQ(VolumeRow::toggleMute(0, 5).value, 10);
    EXPECT_EQ(VolumeRow::valueAt(50, 200), 25);
    EXPECT_EQ(VolumeRow::valueAt(-5, 200), 0);
    EXPECT_EQ(VolumeRow::valueAt(500, 200), 100);
    EXPECT_EQ(VolumeRow::valueAt(0.4, 0), 0); // no width: the division takes one
    EXPECT_EQ(VolumeRow::sent(69.6), 70);
    EXPECT_EQ(VolumeRow::sent(69.5), 70);
    EXPECT_EQ(VolumeRow::sent(69.4), 69);
}

// The line under the poster, pressed and dragged through the pointer: nothing is sought while
// the drag goes on, one seek lands at the release, a plain click seeks to where it fell, and a
// player that cannot seek is left alone.
TEST(MusicControlsOnScreen, TheProgressLineSeeksOnceAtTheEndOfADragAndAClickSeeksWhereItFell) {
    if (!xconn().available() || !xconn().hasXTest()) GTEST_SKIP() << "no X display with XTest";
    Theme::setSkin(Skin::og);
    ThemeController::shared().choose(ThemePref::light);
    // Where the line lies in the body, from where the body says a press seeks: found on the
    // player that seeks, pressed again on the one that cannot.
    QRect line;
    for (const bool canSeek : {true, false}) {
        SCOPED_TRACE(canSeek ? "a player that seeks" : "a player that cannot");
        Card card;
        card.rig.outside(QStringLiteral("Midnight City"), QStringLiteral("org.gnome.Rhythmbox3"), true,
                         canSeek ? QSet<QString>{} : QSet<QString>{QStringLiteral("seek")});
        card.show();
        auto* body = card.frame->findChild<MusicBody*>();
        ASSERT_NE(body, nullptr);
        if (canSeek) {
            for (int y = 0; y < body->height(); ++y)
                for (int x = 0; x < body->width(); ++x)
                    if (body->hitAt(QPointF(x, y)) == MusicBody::Hit::line) line |= QRect(x, y, 1, 1);
            ASSERT_FALSE(line.isEmpty()) << "no line to seek on";
        }
        const auto seeks = [&] { return card.rig.players.calls.filter(QStringLiteral("SetPosition")).size(); };
        const QPoint middle = body->mapToGlobal(QPoint(line.left() + line.width() / 2, line.center().y()));
        const QPoint beyond = body->mapToGlobal(QPoint(line.right() + 40, line.center().y()));
        press(middle);
        dragTo(middle, beyond);
        vetra::test::turnTheLoop();
        EXPECT_EQ(seeks(), 0) << "a seek before the release";
        release();
        if (canSeek) {
            EXPECT_TRUE(waitFor([&] { return seeks() >= 1; })) << "the release never sought";
            vetra::test::turnTheLoop();
            EXPECT_EQ(seeks(), 1);
            // The drag past the end sought the whole length: the line shows it played out.
            EXPECT_NEAR(card.tile.song()->clock.pos, card.tile.song()->dur, 1.0);
        }
        // A click seeks to where it fell.
        vetra::test::click(xconn(), body->mapToGlobal(QPoint(line.left() + line.width() / 4, line.center().y())));
        if (canSeek) {
            EXPECT_TRUE(waitFor([&] { return seeks() == 2; })) << seeks() << " seeks";
        } else {
            vetra::test::turnTheLoop();
            EXPECT_EQ(seeks(), 0) << "a player that cannot seek was asked to";
        }
    }
}


// Where the body paints a control, on the screen.
QPoint centreOf(const MusicBody* body, MusicBody::Hit hit) {
    for (const MusicBody::Painted& p : body->painted())
        if (p.hit == hit) return body->mapToGlobal(p.rect.center().toPoint());
    return {};
}

// Set VETRA_MUSIC_SHOTS to a folder to look at the screen as the test read it.
void keep(const QImage& screen, const char* name) {
    if (const QByteArray folder = qgetenv("VETRA_MUSIC_SHOTS"); !folder.isEmpty())
        screen.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
}

int distance(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)); }

} // namespace

// Each round button over the poster says what it does when the pointer rests on it: the tip
// comes on the screen with the control's own words, in the app's tip look.
TEST(MusicControlsOnScreen, EachButtonOverThePosterShowsItsTipWhereThePointerRests) {
    if (!xconn().available() || !xconn().hasXTest()) GTEST_SKIP() << "no X display with XTest";
    Theme::setSkin(Skin::og);
    ThemeController::shared().choose(ThemePref::light);
    ToolTips::install();
    Card card;
    card.rig.music->playSuggestion(Suggestion{QStringLiteral("aaaaaaaaaaa"), QStringLiteral("First"), QStringLiteral("Chan"), 200});
    card.rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Our Song"), QStringLiteral("Chan"), 200});
    // The player answers and plays, so the song stays however long the tips take.
    card.rig.page->callbacks.ready();
    card.rig.page->callbacks.state(PlayerReport{1, 3, 200, QString(), {}});
    card.show();
    auto* body = card.frame->findChild<MusicBody*>();
    ASSERT_NE(body, nullptr);
    using H = MusicBody::Hit;
    const QString toggle = card.rig.music->playing() ? QStringLiteral("Pause") : QStringLiteral("Play");
    const struct {
        H hit;
        QString tip;
    } buttons[] = {{H::prev, QStringLiteral("Previous song")}, {H::toggle, toggle},
                   {H::next, QStringLiteral("Next song")},     {H::look, QStringLiteral("Play it on vinyl")},
                   {H::video, QStringLiteral("Show the video")}, {H::list, QStringLiteral("Up next and search")}};
    const QPoint away = card.frame->geometry().bottomRight() + QPoint(120, 60);
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.tip.toStdString());
        vetra::test::pointTo(xconn(), away);
        ASSERT_TRUE(waitFor([] { return !ToolTips::installed()->shown(); })) << "the last tip stays";
        const QPoint at = centreOf(body, b.hit);
        ASSERT_FALSE(at.isNull()) << "the control is not shown";
        vetra::test::pointTo(xconn(), at);
        ASSERT_TRUE(waitFor([&] { return ToolTips::installed()->shown() && ToolTips::installed()->text() == b.tip; }, 10000))
            << "no tip; the tip says \"" << ToolTips::installed()->text().toStdString() << '"';
        const QRect tip = ToolTips::installed()->shown()->geometry();
        const QImage screen = vetra::test::settledFramebuffer(tip);
        keep(vetra::test::rootFramebuffer(card.frame->geometry() | tip), "music-tip.png");
        const QColor raised = TokenStyle::resolved(QStringLiteral("raised"), ThemeController::scheme());
        EXPECT_EQ(QColor(screen.pixel(3, tip.height() / 2)).name(), raised.name()) << "the tip is not on the screen";
    }
    vetra::test::pointTo(xconn(), away);

    // Clicked, each does what its words say.
    MusicService& m = *card.rig.music;
    ASSERT_TRUE(m.playing());
    card.rig.page->log.clear();
    vetra::test::click(xconn(), centreOf(body, H::toggle));
    EXPECT_TRUE(waitFor([&] { return card.rig.page->log.contains(QStringLiteral("pause")); })) << "pause did nothing";
    vetra::test::click(xconn(), centreOf(body, H::look));
    EXPECT_TRUE(waitFor([&] { return m.look() == MusicLook::vinyl; })) << "the look stays the cover";
    const QString before = m.current()->videoId;
    vetra::test::click(xconn(), centreOf(body, H::prev));
    EXPECT_TRUE(waitFor([&] { return m.current() && m.current()->videoId != before; })) << "the previous song did not come";
    vetra::test::click(xconn(), centreOf(body, H::list));
    EXPECT_TRUE(waitFor([&] { return card.tile.sheet(); })) << "the sheet did not open";
}

// The progress line lights (thick, with its knob) only while the pointer is over its row, not
// anywhere over the poster; at rest its fill glows in the song's accent, where the bare track
// beyond it does not.
TEST(MusicControlsOnScreen, TheProgressLineLightsOnlyOverItsRowAndItsFillGlows) {
    if (!xconn().available() || !xconn().hasXTest()) GTEST_SKIP() << "no X display with XTest";
    Theme::setSkin(Skin::og);
    ThemeController::shared().choose(ThemePref::dark);
    Card card;
    card.rig.outside(QStringLiteral("Midnight City"), QStringLiteral("org.gnome.Rhythmbox3"), false);
    card.show();
    auto* body = card.frame->findChild<MusicBody*>();
    ASSERT_NE(body, nullptr);
    QRect line;
    for (int y = 0; y < body->height(); ++y)
        for (int x = 0; x < body->width(); ++x)
            if (body->hitAt(QPointF(x, y)) == MusicBody::Hit::line) line |= QRect(x, y, 1, 1);
    ASSERT_FALSE(line.isEmpty());
    const QRect onScreen(body->mapToGlobal(line.topLeft()), line.size());
    const int cy = onScreen.center().y();
    const double share = 64.0 / 240.0; // where the track stands
    const int fillX = onScreen.left() + int(onScreen.width() * share * 0.4);
    const int trackX = onScreen.left() + int(onScreen.width() * 0.8);
    const QRect around = onScreen.adjusted(-4, -10, 4, 10);
    // How many of a column's pixels across the line differ from the ground above it.
    const auto thickness = [&](const QImage& screen, int x) {
        const QRgb ground = screen.pixel(x - around.left(), cy - 9 - around.top());
        int n = 0;
        for (int y = cy - 6; y <= cy + 6; ++y)
            if (distance(screen.pixel(x - around.left(), y - around.top()), ground) > 30) ++n;
        return n;
    };

    // Over the poster, above the row: the line rests.
    vetra::test::pointTo(xconn(), body->mapToGlobal(QPoint(body->width() / 2, body->height() / 3)));
    ASSERT_TRUE(waitFor([&] { return body->underMouse(); }));
    vetra::test::turnTheLoop();
    EXPECT_FALSE(body->lit());
    QImage screen = vetra::test::settledFramebuffer(around);
    keep(vetra::test::rootFramebuffer(card.frame->geometry()), "music-card-dark.png");
    const int rest = thickness(screen, trackX);
    EXPECT_LE(rest, 3) << "the line is lit with the pointer over the poster";
    // The glow: just above the fill the accent shows, where above the bare track it does not.
    const auto lift = [&](int x) {
        return distance(screen.pixel(x - around.left(), cy - 3 - around.top()), screen.pixel(x - around.left(), cy - 9 - around.top()));
    };
    EXPECT_GT(lift(fillX), lift(trackX) + 24) << "no glow around the fill (" << lift(fillX) << " beside " << lift(trackX) << ")";

    // Over the row's elapsed time: the line lights.
    vetra::test::pointTo(xconn(), QPoint(onScreen.left() - 30, cy));
    ASSERT_TRUE(waitFor([&] { return body->lit(); })) << "the row never lit";
    screen = vetra::test::settledFramebuffer(around);
    keep(vetra::test::rootFramebuffer(card.frame->geometry()), "music-card-lit-dark.png");
    EXPECT_GE(thickness(screen, trackX), rest + 2) << "the lit line is no thicker";
    // The knob casts its small shadow just below it, where the bare track casts none.
    const int knobX = onScreen.left() + int(onScreen.width() * share);
    const auto drop = [&](int x) {
        return distance(screen.pixel(x - around.left(), cy + 7 - around.top()), screen.pixel(x - around.left(), cy + 10 - around.top()));
    };
    EXPECT_GT(drop(knobX), drop(trackX) + 10) << "no shadow under the knob (" << drop(knobX) << " beside " << drop(trackX) << ")";
    vetra::test::pointTo(xconn(), card.frame->geometry().bottomRight() + QPoint(120, 60));
    EXPECT_TRUE(waitFor([&] { return !body->lit(); })) << "the line stays lit once the pointer left";
}

// The sheet over the card rounds its corners as the skin rounds a tile: under a skin of small
// corners its ground reaches into the card's corner, where corners of another size would
// leave the card's own ground showing.
TEST(MusicControlsOnScreen, TheSheetRoundsItsCornersAsTheSkinRoundsATile) {
    if (!xconn().available() || !xconn().hasXTest()) GTEST_SKIP() << "no X display with XTest";
    Theme::setSkin(Skin::aqua);
    ThemeController::shared().choose(ThemePref::light);
    const double radius = spec(Skin::aqua).radii.tile;
    ASSERT_LT(radius, 12) << "the skin's corners are not small";
    Card card;
    card.tile.setSheet(true);
    card.show();
    ASSERT_TRUE(waitFor([&] {
        auto* body = card.frame->findChild<MusicBody*>();
        return body && body->sheetView() && body->sheetView()->isVisible();
    })) << "the sheet is not shown";
    QWidget* sheet = card.frame->findChild<MusicBody*>()->sheetView();
    const QRect area(sheet->mapToGlobal(QPoint()), sheet->size());
    const QImage screen = vetra::test::settledFramebuffer(area);
    keep(screen, "music-sheet-aqua.png");
    // Along the corner's diagonal: inside the skin's arc, outside the arc of og's larger corners.
    const int d = int(std::ceil(radius * (1 - M_SQRT1_2))) + 1;
    ASSERT_LT(d, int(spec(Skin::og).radii.tile * (1 - M_SQRT1_2)));
    const QRgb ground = screen.pixel(6, screen.height() / 2);
    EXPECT_LE(distance(screen.pixel(d, d), ground), 12) << "the card's corner shows under the sheet's";
    EXPECT_LE(distance(screen.pixel(screen.width() - 1 - d, screen.height() - 1 - d), ground), 12);
    Theme::setSkin(Skin::og);
}

// While the player cannot load, "Try again" on the resting poster and on the sheet, each
// clicked, sets the player loading again.
TEST(MusicControlsOnScreen, TryAgainOnThePosterAndOnTheSheetLoadsThePlayerAgain) {
    if (!xconn().available() || !xconn().hasXTest()) GTEST_SKIP() << "no X display with XTest";
    Theme::setSkin(Skin::og);
    ThemeController::shared().choose(ThemePref::light);
    Card card;
    card.rig.music->setYt(MusicService::Yt::offline);
    card.show();
    auto* body = card.frame->findChild<MusicBody*>();
    ASSERT_NE(body, nullptr);
    const QPoint poster = centreOf(body, MusicBody::Hit::retry);
    ASSERT_FALSE(poster.isNull()) << "the resting poster offers no Try again";
    vetra::test::click(xconn(), poster);
    EXPECT_TRUE(waitFor([&] { return card.rig.music->yt() == MusicService::Yt::loading; })) << "the poster's Try again did nothing";

    card.rig.music->setYt(MusicService::Yt::offline);
    card.tile.setSheet(true);
    QWidget* again = nullptr;
    ASSERT_TRUE(waitFor([&] {
        again = card.frame->findChild<QWidget*>(QStringLiteral("tryAgain"));
        return again && again->isVisible();
    })) << "the sheet offers no Try again";
    vetra::test::turnTheLoop();
    vetra::test::click(xconn(), again->mapToGlobal(again->rect().center()));
    EXPECT_TRUE(waitFor([&] { return card.rig.music->yt() == MusicService::Yt::loading; })) << "the sheet's Try again did nothing";
}
