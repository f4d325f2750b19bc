#include "MailRig.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraCore/Mail/PanelGate.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Mail/MailTools.h"
#include "VetraCore/Mail/MailText.h"
#include "VetraNative/Mail/Views/MailBody.h"
#include "VetraNative/Mail/Views/MailParts.h"
#include "VetraNative/Mail/Views/MailTile.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/ContextStandIns.h"
#include "Support/HandClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

using namespace vetra;
using namespace vetra::test;

namespace {

struct TileRig {
    MailRig mail;
    TileContext ctx{false};
    QStringList toasts;
    test::RecordingPill pill{ctx};
    int signIns = 0;
    bool signInWorks = true;
    std::unique_ptr<MailTile> tile;

    explicit TileRig(bool signedIn = true) : mail(true, signedIn) {
        QObject::connect(&ctx, &TileContext::toastTextChanged, [this] {
            if (ctx.toastText()) toasts.append(*ctx.toastText());
        });
        tile = std::make_unique<MailTile>(*mail.mail, ctx, [this]() -> QCoro::Task<TestResult> {
            ++signIns;
            co_await QCoro::sleepFor(std::chrono::milliseconds(30)); // the browser takes its time
            co_return signInWorks ? TestResult::pass("me@northbeam.example") : TestResult::fail("Google said no.");
        });
    }
    // Lets the tile's tasks run to their end.
    void settle(int ms = 1500) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!tile->busy() && !tile->connecting() && clock.elapsed() > 200) break;
        }
    }
};

// Draws the body on the tile's ground, at 2x, light or dark, into /work/shots when asked.
void shoot(MailTile& tile, const QString& name, int height = 0) {
    const QByteArray dir = qgetenv("VETRA_MAIL_SHOTS");
    if (dir.isEmpty()) return;
    for (const ThemeName theme : {ThemeName::light, ThemeName::dark}) {
        Theme::setAppearance(theme);
        ThemeController::shared().choose(theme == ThemeName::dark ? ThemePref::dark : ThemePref::light);
        MailBody body(tile);
        body.setFixedWidth(330);
        body.adjustSize();
        body.resize(330, height > 0 ? height : std::max(200, body.sizeHint().height()));
        QPixmap pixmap(body.size() * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Theme::ns("surface"));
        QPainter p(&pixmap);
        body.render(&p, {}, {}, QWidget::DrawChildren);
        p.end();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        pixmap.save(QString::fromLocal8Bit(dir) + "/mail-" + name + (theme == ThemeName::dark ? "-dark" : "-light") +
                    ".png");
    }
    Theme::setAppearance(ThemeName::light);
    ThemeController::shared().choose(ThemePref::light);
}

} // namespace

TEST(MailTile, OpeningSignedOutOffersConnectAndStartsNoTriage) {
    TileRig rig(false);
    rig.tile->panelOpened(rig.ctx);
    rig.settle();
    ASSERT_TRUE(rig.tile->view());
    EXPECT_EQ(rig.tile->view()->connection, "not_connected");
    EXPECT_EQ(rig.mail.listings, 0);
    EXPECT_TRUE(rig.tile->firstLoad());
    EXPECT_EQ(MailBody(*rig.tile).shown(), MailBody::Layout::notConnected);
    shoot(*rig.tile, "not-connected");

    // A failed sign-in is told word for word and triages nothing.
    rig.signInWorks = false;
    rig.tile->connectGmail();
    rig.tile->connectGmail(); // one sign-in at a time
    rig.settle();
    EXPECT_EQ(rig.signIns, 1);
    EXPECT_EQ(rig.toasts, QStringList{"Google said no."});
    EXPECT_EQ(rig.mail.listings, 0);
}

TEST(MailTile, TheFirstOpeningTriagesQuietlyAndApprovalsLeaveTheirSentence) {
    TileRig rig;
    MailBody waiting(*rig.tile);
    EXPECT_EQ(waiting.shown(), MailBody::Layout::waiting);
    shoot(*rig.tile, "waiting");
    rig.tile->panelOpened(rig.ctx);
    rig.settle(4000);
    EXPECT_EQ(rig.mail.listings, 1);
    EXPECT_FALSE(rig.tile->firstLoad());
    EXPECT_TRUE(rig.pill.moods().isEmpty()); // quiet: no mood, no peek
    EXPECT_TRUE(rig.pill.peekLines(" / ").isEmpty());
    ASSERT_TRUE(rig.tile->dashboard());
    EXPECT_EQ(waiting.shown(), MailBody::Layout::inbox);
    shoot(*rig.tile, "inbox");

    // A second opening does not triage again.
    rig.tile->panelOpened(rig.ctx);
    rig.settle();
    EXPECT_EQ(rig.mail.listings, 1);

    const MailAction read = *fromJSON<MailAction>(rig.tile->view()->actions.value("m3"));
    rig.tile->resolve(read, true);
    rig.settle();
    EXPECT_EQ(rig.tile->done().value("m3"), "Mark this mail as read: done.");
    EXPECT_EQ(rig.toasts.last(), "Mark this mail as read: done.");
    EXPECT_EQ(rig.pill.moods(), QList<Mood>{Mood::happy});
    EXPECT_FALSE(rig.tile->view()->actions.contains("m3"));
    EXPECT_EQ(rig.mail.calls("POST /gmail/v1/users/me/messages/m3/modify").size(), 1);

    // A triage asked for by hand clears the outcomes and says what it found.
    QCoro::waitFor(rig.tile->runTriage(false));
    EXPECT_TRUE(rig.tile->done().isEmpty());
    EXPECT_EQ(rig.pill.peekLines(" / "), QStringList{"Inbox triaged / 11 need you now"});
}

TEST(MailTile, ProblemAndEmptyStates) {
    TileRig rig;
    rig.mail.threadCount = 0;
    QCoro::waitFor(rig.tile->runTriage(false));
    ASSERT_TRUE(rig.tile->view()->emptyWindow);
    EXPECT_EQ(MailBody(*rig.tile).shown(), MailBody::Layout::inbox);
    shoot(*rig.tile, "empty");

    MailView problem = *rig.tile->view();
    problem.dashboard = JSONValue();
    problem.connection = "error";
    problem.problem = QString("Gmail is not reachable right now. Check the connection and try again.");
    rig.tile->show(problem);
    EXPECT_EQ(MailBody(*rig.tile).shown(), MailBody::Layout::problem);
    shoot(*rig.tile, "problem");
    rig.tile->show(std::nullopt, true);
    shoot(*rig.tile, "loading");
}

TEST(MailTile, UrgencyBarWidths) {
    EXPECT_EQ(UrgencyBar::widths(0, 0, 0, 0, 100), QList<double>{});
    EXPECT_EQ(UrgencyBar::widths(0, 3, 0, 0, 100), QList<double>{100});
    const QList<double> w = UrgencyBar::widths(1, 0, 0, 99, 100);
    ASSERT_EQ(w.size(), 2);
    EXPECT_DOUBLE_EQ(w[0], 6);
    EXPECT_DOUBLE_EQ(w[1], 97.02);
}

TEST(MailTools, TheAssistantCannotApproveWithoutTheUsersHeldYes) {
    MailRig rig;
    await(rig.mail->runTriage());
    QStringList asked;
    bool answer = false;
    VoiceMail voice(*rig.mail, [&](QString title, QString sub) -> QCoro::Task<bool> {
        asked.append(title + " | " + sub);
        co_return answer;
    });
    EXPECT_EQ(text(await(voice.approvePending("approve", "archive"))), "You did not approve it, so nothing changed.");
    ASSERT_EQ(asked.size(), 1);
    // The ask names the mails by sender and subject, not the action twice over.
    QStringList named;
    for (const PanelGate::Entry& entry : rig.mail->gate()->held())
        for (const MailCard& card : rig.mail->dashboard()->allCards())
            if (card.id == entry.cardId && entry.proposal.kind == ProposalKind::archive && named.size() < 2)
                named << card.sender + ", \"" + card.subject + "\"";
    ASSERT_EQ(named.size(), 2);
    EXPECT_EQ(asked[0], "Approve 10 mail actions? | Archive this mail: " + named.join("; ") + ", and 8 more");
    EXPECT_TRUE(rig.calls("POST /gmail").isEmpty());
    EXPECT_EQ(text(await(voice.approvePending("maybe", ""))), "I need a plain approve or deny for that. Nothing changed.");
    EXPECT_EQ(asked.size(), 1);
    answer = true;
    EXPECT_EQ(text(await(voice.approvePending("approve", "archive"))), "Done: 10 mail actions applied. No mail was sent.");
    EXPECT_EQ(rig.calls("POST /gmail/v1/users/me/messages/").size(), 10);
}

// The yes is for the set the card named: a triage that parks a fresh set while the card is up
// runs none of it.
TEST(MailTools, AYesRunsExactlyTheProposalsTheAskShowed) {
    MailRig rig;
    await(rig.mail->runTriage());
    QStringList shown;
    for (const PanelGate::Entry& entry : rig.mail->gate()->held())
        if (entry.proposal.kind == ProposalKind::archive) shown << entry.proposal.id;
    ASSERT_EQ(shown.size(), 10);
    VoiceMail voice(*rig.mail, [&](QString, QString) -> QCoro::Task<bool> {
        co_await rig.mail->runTriage(std::nullopt, 24.0); // the inbox is sorted again meanwhile
        co_return true;
    });
    const QString said = await(voice.approvePending("approve", "archive"));
    QStringList parked;
    for (const PanelGate::Entry& entry : rig.mail->gate()->held())
        if (entry.proposal.kind == ProposalKind::archive) parked << entry.proposal.id;
    ASSERT_EQ(parked.size(), 10) << "the new triage parked its own set";
    for (const QString& id : parked)
        EXPECT_FALSE(shown.contains(id));
    EXPECT_TRUE(rig.calls("POST /gmail/v1/users/me/messages/").isEmpty())
        << "nothing the user did not see ran";
    EXPECT_EQ(text(said),
              "That did not go through: That action has already been dealt with. No mail was sent.");
}

TEST(MailTools, TheNotchAskIsHeldAndATimeOutMeansNo) {
    TileContext ctx(false);
    EXPECT_FALSE(await(MailTools::notchAsk(ctx)("t", "s"))); // no notch: no
    test::RecordingPill pill(ctx);
    const auto shown = [&]() -> const PeekAsk* { return pill.asks.isEmpty() ? nullptr : &pill.asks.last(); };
    auto pending = MailTools::notchAsk(ctx, 0.05)("Approve 2 mail actions?", "Archive this mail");
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->hold);
    EXPECT_EQ(shown()->title, "Approve 2 mail actions?");
    EXPECT_FALSE(await(std::move(pending))); // nobody answered
    auto yes = MailTools::notchAsk(ctx)("a", "b");
    shown()->approve();
    EXPECT_TRUE(await(std::move(yes)));
    auto no = MailTools::notchAsk(ctx)("a", "b");
    shown()->dropped();
    EXPECT_FALSE(await(std::move(no)));
}

// After a decision the card's action line cross-fades into the outcome with the kit's swap:
// the line's picture fades (and blurs, where the skin blurs) out where it stood while the
// outcome fades in; a plain fade under reduce motion, a cut where the skin keeps still.
TEST(MailTile, AnOutcomeCrossFadesWithItsActionLine) {
    TileRig rig;
    rig.tile->panelOpened(rig.ctx);
    rig.settle(4000);
    ASSERT_TRUE(rig.tile->dashboard());
    test::HandClock clock;
    const auto step = [&clock](double seconds) { clock.jump(seconds); };
    struct Case {
        QString card;
        Skin skin;
        bool reduce;
        SwapLook away;
    };
    const Case cases[] = {{"m3", Skin::og, false, {0, 1, 3}}, {"m7", Skin::og, true, {0, 1, 0}}, {"m11", Skin::eink, false, {}}};
    MailBody body(*rig.tile);
    body.resize(330, 1400);
    body.show();
    QCoreApplication::processEvents();
    for (const Case& c : cases) {
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        const auto action = fromJSON<MailAction>(rig.tile->view()->actions.value(c.card));
        ASSERT_TRUE(action) << c.card.toStdString();
        // The list a decision rebuilt may still hold the old rows, hidden, under their names.
        QCoreApplication::processEvents();
        QWidget* line = nullptr;
        for (QWidget* w : body.findChildren<QWidget*>("mail-action:" + c.card))
            if (w->isVisible()) line = w;
        ASSERT_TRUE(line) << c.card.toStdString();
        const QRect stood(line->mapTo(&body, QPoint(0, 0)), line->size());

        rig.tile->resolve(*action, true);
        rig.settle();
        ASSERT_FALSE(rig.tile->done().value(c.card).isEmpty());
        QWidget* outcome = body.findChild<QWidget*>("mail-outcome:" + c.card);
        ASSERT_TRUE(outcome);
        QList<QWidget*> leaving;
        for (QWidget* w : body.findChildren<QWidget*>())
            if (w->parentWidget() == &body && w->geometry() == stood && w->graphicsEffect()) leaving << w;
        const auto look = [](QWidget* w) { return qobject_cast<SwapEffect*>(w->graphicsEffect())->look(); };
        if (c.away == SwapLook{}) {
            EXPECT_FALSE(outcome->graphicsEffect()) << "the outcome stands at once";
            EXPECT_TRUE(leaving.isEmpty());
            continue;
        }
        ASSERT_TRUE(outcome->graphicsEffect());
        EXPECT_EQ(look(outcome), c.away) << "the outcome starts away";
        ASSERT_EQ(leaving.size(), 1) << "the action line leaves where it stood";
        EXPECT_EQ(look(leaving[0]), SwapLook{});
        step(0.06);
        EXPECT_GT(look(outcome).opacity, 0.05);
        EXPECT_LT(look(outcome).opacity, 0.95);
        EXPECT_GT(look(leaving[0]).opacity, 0.05);
        EXPECT_LT(look(leaving[0]).opacity, 0.95);
        EXPECT_NEAR(look(outcome).opacity + look(leaving[0]).opacity, 1, 0.05) << "one fades as the other comes";
        QPointer<QWidget> gone(leaving[0]);
        step(3);
        EXPECT_FALSE(outcome->graphicsEffect()) << "at rest the outcome draws itself";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
    }
    Theme::setSkin(Skin::og);
    ThemeController::shared().reduceMotionSetting = [] { return false; };

    // A group that closes lets its rows leave where they stood; opening it brings them in.
    const auto shown = [&body](const QString& name) -> QWidget* {
        QCoreApplication::processEvents();
        for (QWidget* w : body.findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    };
    QWidget* list = shown(QStringLiteral("mail-list:today"));
    ASSERT_TRUE(list && list->isVisible());
    const QRect stood(list->mapTo(&body, QPoint(0, 0)), list->size());
    rig.tile->toggleSection(QStringLiteral("today"));
    EXPECT_FALSE(shown(QStringLiteral("mail-list:today")));
    int leavingLists = 0;
    for (QWidget* w : body.findChildren<QWidget*>())
        if (w->parentWidget() == &body && w->geometry() == stood && w->graphicsEffect()) ++leavingLists;
    EXPECT_EQ(leavingLists, 1);
    step(3);
    rig.tile->toggleSection(QStringLiteral("today"));
    QWidget* back = shown(QStringLiteral("mail-list:today"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->graphicsEffect()) << "the rows come in again";
    EXPECT_EQ(qobject_cast<SwapEffect*>(back->graphicsEffect())->look(), (SwapLook{0, 0.9, 0}));
}

// Approving "draft a reply" writes it: the card then offers saving it, the reply on show,
// instead of an outcome that would hide it; the written line's sentence is the toast. The
// new proposal takes the old one's place with the kit's swap.
TEST(MailTile, AWrittenReplyWaitsOnItsCardToBeSaved) {
    TileRig rig;
    rig.tile->panelOpened(rig.ctx);
    rig.settle(4000);
    ASSERT_TRUE(rig.tile->dashboard());
    test::HandClock clock; // the saving card's swap in stays midway until it is looked at
    rig.tile->toggleSection(QStringLiteral("thisWeek"));
    rig.tile->toggleSection(QStringLiteral("fyi"));
    rig.tile->toggleSection(QStringLiteral("waitingOnMe"));
    rig.tile->toggleSection(QStringLiteral("suspicious"));
    QString card;
    MailAction draft;
    for (auto it = rig.tile->view()->actions.cbegin(); it != rig.tile->view()->actions.cend(); ++it)
        if (const auto a = fromJSON<MailAction>(it.value()); a && a->title.startsWith(QLatin1String("Draft a")) && !a->preview) {
            card = it.key();
            draft = *a;
        }
    ASSERT_FALSE(card.isEmpty()) << "the inbox offers a reply to draft";
    MailBody body(*rig.tile);
    body.resize(330, 3000);
    body.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(body.findChild<QWidget*>("mail-action:" + card));

    rig.tile->resolve(draft, true);
    rig.settle();
    EXPECT_TRUE(rig.toasts.last().contains(QStringLiteral("written")));
    EXPECT_FALSE(rig.tile->done().contains(card)) << "no outcome over the written reply";
    const auto save = fromJSON<MailAction>(rig.tile->view()->actions.value(card));
    ASSERT_TRUE(save && save->preview);
    EXPECT_EQ(save->kind, QStringLiteral("mail.createDraft"));
    QWidget* line = nullptr;
    QCoreApplication::processEvents();
    for (QWidget* w : body.findChildren<QWidget*>("mail-action:" + card))
        if (w->isVisible()) line = w;
    ASSERT_TRUE(line);
    bool previewShown = false;
    for (StatusText* t : line->findChildren<StatusText*>())
        if (t->text() == *save->preview) previewShown = true;
    EXPECT_TRUE(previewShown) << "the reply is on the card to be read";
    EXPECT_TRUE(line->graphicsEffect()) << "it came in with the kit's swap";
}

// A written reply of several paragraphs is painted whole on the card, a line for each line of
// the draft: read from the picture, not from the widget's text.
TEST(MailTile, TheWholeWrittenReplyIsPaintedLineByLine) {
    TileRig rig;
    rig.mail.replyText =
        QStringLiteral("Hi there,\n\nHappy to look at it.\nNotes by noon Friday.\n\nBest,\nArjun");
    rig.tile->panelOpened(rig.ctx);
    rig.settle(4000);
    ASSERT_TRUE(rig.tile->dashboard());
    QString card;
    MailAction draft;
    for (auto it = rig.tile->view()->actions.cbegin(); it != rig.tile->view()->actions.cend(); ++it)
        if (const auto a = fromJSON<MailAction>(it.value());
            a && a->title.startsWith(QLatin1String("Draft a")) && !a->preview) {
            card = it.key();
            draft = *a;
        }
    ASSERT_FALSE(card.isEmpty());
    rig.tile->resolve(draft, true);
    rig.settle();
    const auto save = fromJSON<MailAction>(rig.tile->view()->actions.value(card));
    ASSERT_TRUE(save && save->preview);
    QStringList written;
    for (const QString& l : save->preview->split(u'\n'))
        if (!l.trimmed().isEmpty()) written << l.trimmed();
    ASSERT_GE(written.size(), 4) << save->preview->toStdString();

    for (const char* section : {"thisWeek", "fyi", "waitingOnMe", "suspicious"})
        if (rig.tile->openSections().contains(QString::fromLatin1(section)))
            rig.tile->toggleSection(QString::fromLatin1(section));
    MailBody body(*rig.tile);
    body.resize(330, 3000);
    body.show();
    QCoreApplication::processEvents();
    StatusText* preview = nullptr;
    for (StatusText* t : body.findChildren<StatusText*>("mail-preview:" + card))
        if (t->isVisible()) preview = t;
    ASSERT_TRUE(preview);
    QImage picture(preview->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        preview->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Bands of rows that carry ink, each with its rightmost inked column.
    QList<std::pair<int, int>> bands; // (first row, right edge)
    bool inBand = false;
    for (int y = 0; y < picture.height(); ++y) {
        int right = -1;
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 160) right = x;
        if (right >= 0 && !inBand) bands.append({y, right});
        if (right >= 0) bands.last().second = std::max(bands.last().second, right);
        inBand = right >= 0;
    }
    ASSERT_EQ(bands.size(), written.size()) << "every line of the draft is painted on a line of its own";
    const QFontMetricsF m(preview->textFont());
    for (qsizetype i = 0; i < written.size(); ++i)
        EXPECT_NEAR(bands[i].second, m.horizontalAdvance(written[i]), 3.0) << written[i].toStdString();
    EXPECT_LT(bands.last().first + m.height(), picture.height() + 1) << "the sign-off is not cut off";
    shoot(*rig.tile, "reply-preview", 620);
}

// An approval whose run fails is drawn as a failure beside the proposal, which stays for
// another try; nothing cheers.
TEST(MailTile, AFailedApprovalStaysOnItsCardDrawnAsAFailure) {
    TileRig rig;
    rig.tile->panelOpened(rig.ctx);
    rig.settle(4000);
    ASSERT_TRUE(rig.tile->dashboard());
    const MailAction read = *fromJSON<MailAction>(rig.tile->view()->actions.value("m3"));
    rig.mail.modifyStatus = 500;
    rig.tile->resolve(read, true);
    rig.settle();
    EXPECT_FALSE(rig.tile->done().contains("m3")) << "no outcome line, no tick";
    const QString failure = rig.tile->failed().value("m3");
    ASSERT_FALSE(failure.isEmpty());
    EXPECT_EQ(rig.toasts.last(), failure);
    EXPECT_FALSE(rig.pill.moods().contains(Mood::happy));
    const auto still = fromJSON<MailAction>(rig.tile->view()->actions.value("m3"));
    ASSERT_TRUE(still) << "the proposal is still on its card";
    EXPECT_EQ(still->id, read.id);

    MailBody body(*rig.tile);
    body.resize(330, 1400);
    body.show();
    QCoreApplication::processEvents();
    QWidget* line = nullptr;
    for (QWidget* w : body.findChildren<QWidget*>("mail-action:m3"))
        if (w->isVisible()) line = w;
    ASSERT_TRUE(line) << "Approve and Deny are there to try again";
    QWidget* told = line->findChild<QWidget*>("mail-failure:m3");
    ASSERT_TRUE(told && told->isVisible());
    bool sentence = false;
    for (StatusText* t : told->findChildren<StatusText*>())
        sentence = sentence || t->text() == failure;
    EXPECT_TRUE(sentence);
    EXPECT_FALSE(body.findChild<QWidget*>("mail-outcome:m3"));
    rig.tile->toggleSection(QStringLiteral("now")); // the picture shows the card near the top
    shoot(*rig.tile, "failed-action", 560);
    rig.tile->toggleSection(QStringLiteral("now"));

    // The next try goes through and ends as any approval does.
    rig.mail.modifyStatus = 200;
    rig.tile->resolve(*still, true);
    // Its outcome, however long the server takes, rather than a fixed time.
    const auto answered = [&] { return rig.tile->done().contains("m3") || !rig.tile->failed().contains("m3"); };
    QElapsedTimer waited;
    waited.start();
    while (!answered() && waited.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(rig.tile->done().value("m3"), "Mark this mail as read: done.");
    EXPECT_FALSE(rig.tile->failed().contains("m3"));
    EXPECT_EQ(rig.pill.moods(), QList<Mood>{Mood::happy});
}

// The app's tile hears the service it was made over: a reset shows on it, a triage the
// assistant ran brings it forward, and once the tile has gone the service tells it nothing.
TEST(MailTile, TheAppsTileFollowsItsServiceWhileItLives) {
    MailRig rig;
    TileContext ctx;
    test::RecordingTabs tabs(ctx);
    const auto selected = [&] { return tabs.ids(); };
    const std::shared_ptr<Connections> hub = ConnectionsHub::forApp();
    std::shared_ptr<Tile> made = MailTile::make(*rig.mail, ctx, *hub);
    QPointer<MailTile> tile(dynamic_cast<MailTile*>(made.get()));
    ASSERT_TRUE(tile);
    EXPECT_EQ(&tile->service(), rig.mail.get());
    EXPECT_FALSE(tile->view());
    const auto waitFor = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    rig.mail->reset(QStringLiteral("connection changed"));
    waitFor([&] { return tile->view().has_value(); }, 2000);
    ASSERT_TRUE(tile->view());
    EXPECT_TRUE(selected().isEmpty()) << "a reset does not bring the tile forward";

    await(rig.mail->toolTriage(std::nullopt));
    waitFor([&] { return !selected().isEmpty(); }, 2000);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("mail")});
    ASSERT_TRUE(tile->dashboard());

    made.reset();
    EXPECT_TRUE(tile.isNull());
    await(rig.mail->toolTriage(std::nullopt));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(selected().size(), 1) << "a tile that has gone is told nothing";
}

// A row's marks: its urgency only in another group than that urgency's own (never for someday
// or ignore), then where it was sorted when no model read it: on this computer always, by its
// headers only while a model key is set (without one the missing key says so already).
TEST(MailTile, ARowsMarksSayItsUrgencyOutsideItsOwnGroupAndWhereItWasSorted) {
    using M = MailBody::Mark;
    const M now{QStringLiteral("Now"), std::nullopt, QStringLiteral("mail-now"), QStringLiteral("mail-now-ink"), QString()};
    const M today{QStringLiteral("Today"), std::nullopt, QStringLiteral("mail-today"), QStringLiteral("mail-today-ink"), QString()};
    const M week{QStringLiteral("This week"), std::nullopt, QStringLiteral("mail-week"), QStringLiteral("mail-week-ink"), QString()};
    const M device{QStringLiteral("On device"), QStringLiteral("lock.fill"), QStringLiteral("veil"), QStringLiteral("muted-deep"),
                   QStringLiteral("This body never reached a model.")};
    const M rules{QStringLiteral("Rules"), QStringLiteral("list.bullet"), QStringLiteral("veil"), QStringLiteral("muted-deep"),
                  QStringLiteral("Sorted by its headers on this computer. No model read it.")};
    struct Case {
        const char* what;
        Urgency urgency;
        VerdictSource source;
        bool needsKey;
        const char* section;
        QList<M> marks;
    };
    const Case cases[] = {
        {"today in its own group", Urgency::today, VerdictSource::llm, false, "today", {}},
        {"today waiting on me", Urgency::today, VerdictSource::llm, false, "waitingOnMe", {today}},
        {"today among the rest", Urgency::today, VerdictSource::llm, false, "fyi", {today}},
        {"now among the rest", Urgency::now, VerdictSource::llm, false, "fyi", {now}},
        {"this week among the suspicious", Urgency::this_week, VerdictSource::llm, false, "suspicious", {week}},
        {"this week in its own group", Urgency::this_week, VerdictSource::llm, false, "thisWeek", {}},
        {"someday", Urgency::someday, VerdictSource::llm, false, "fyi", {}},
        {"ignore", Urgency::ignore, VerdictSource::llm, false, "fyi", {}},
        {"sorted on the device", Urgency::now, VerdictSource::local, false, "now", {device}},
        {"sorted on the device, no key", Urgency::now, VerdictSource::local, true, "now", {device}},
        {"sorted by rules", Urgency::today, VerdictSource::rules, false, "today", {rules}},
        {"sorted by rules, no key", Urgency::today, VerdictSource::rules, true, "today", {}},
        {"both marks, urgency first", Urgency::today, VerdictSource::local, false, "fyi", {today, device}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailCard card;
        card.id = QStringLiteral("c1");
        card.urgency = c.urgency;
        card.source = c.source;
        EXPECT_EQ(MailBody::marks(card, c.needsKey, QString::fromLatin1(c.section)), c.marks);
    }

    // The rows the body builds carry those marks, in that order, with their help tips.
    TileRig rig;
    rig.tile->panelOpened(rig.ctx);
    rig.settle(4000);
    ASSERT_TRUE(rig.tile->dashboard() && rig.tile->view());
    MailBody body(*rig.tile);
    body.resize(330, 1400);
    body.show();
    QCoreApplication::processEvents();
    int rows = 0, marked = 0;
    for (const auto& section : MailText::sections()) {
        if (!rig.tile->openSections().contains(section.key)) rig.tile->toggleSection(section.key);
        QCoreApplication::processEvents();
        for (const MailCard& card : rig.tile->dashboard()->section(section.key)) {
            QWidget* row = nullptr;
            for (QWidget* w : body.findChildren<QWidget*>(QStringLiteral("mail-row:") + card.id))
                if (w->isVisible()) row = w;
            if (!row) continue;
            ++rows;
            QStringList shown, tips;
            for (const MailChip* chip : row->findChildren<MailChip*>()) shown << chip->text(), tips << chip->toolTip();
            QStringList want, wantTips;
            for (const M& m : MailBody::marks(card, rig.tile->view()->needsKey, section.key)) want << m.text, wantTips << m.tip;
            EXPECT_EQ(shown, want) << card.id.toStdString() << " in " << section.key.toStdString();
            EXPECT_EQ(tips, wantTips) << card.id.toStdString();
            if (!want.isEmpty()) ++marked;
        }
    }
    EXPECT_GT(rows, 0);
    EXPECT_GT(marked, 0) << "no row of the sample carries a mark";
}
