#include "Support/ContextStandIns.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Mail/Views/LocalMailTile.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QProcess>

using namespace vetra;
using namespace vetra::test;

namespace {

// A notmuch index over a temporary Maildir, made by the notmuch program itself.
struct NotmuchHome {
    TempDir dir;
    QByteArray oldConfig = qgetenv("NOTMUCH_CONFIG");
    int files = 0;

    explicit NotmuchHome(bool withIndex = true) {
        QDir().mkpath(dir.file("mail/cur"));
        QDir().mkpath(dir.file("mail/new"));
        QDir().mkpath(dir.file("mail/tmp"));
        qputenv("NOTMUCH_CONFIG", dir.file(".notmuch-config").toLocal8Bit());
        if (!withIndex) return;
        dir.write(".notmuch-config", ("[database]\npath=" + dir.file("mail") +
                                      "\n[new]\ntags=unread;inbox;\n[user]\nname=Me\nprimary_email=me@example.com\n")
                                         .toUtf8());
    }
    ~NotmuchHome() {
        if (oldConfig.isEmpty())
            qunsetenv("NOTMUCH_CONFIG");
        else
            qputenv("NOTMUCH_CONFIG", oldConfig);
    }
    void mail(const QString& from, const QString& subject, const QString& date) {
        const QString id = QStringLiteral("m%1@example.com").arg(++files);
        dir.write(QStringLiteral("mail/new/%1.eml").arg(files),
                  ("From: " + from + "\nTo: me@example.com\nSubject: " + subject + "\nDate: " + date +
                   "\nMessage-ID: <" + id + ">\n\nHello.\n")
                      .toUtf8());
    }
    bool notmuch(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("notmuch"), args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }
};

struct FakeOpener : UrlOpener {
    QStringList opened;
    std::optional<QString> open(const QString& url, const QStringList& schemes) override {
        const auto scheme = schemeOf(url);
        if (!scheme || !schemes.contains(*scheme)) return cannotOpenSentence();
        opened.append(url);
        return std::nullopt;
    }
};

struct LocalRig {
    TempDir data;
    VetraStore store{data.path()};
    TileContext ctx{false};
    FakeOpener opener;
    test::RecordingPill pill{ctx};
    const QList<PeekAsk>& peeks = pill.asks;
    double now = 1'790'000'000'000; // 2026-09-21T14:13:20Z, after the fixtures' mail
    bool awake = true;
    bool switchedOn;    // written to the store before the service reads it
    QByteArray library; // another notmuch library to open; empty: the installed one
    LocalMailService service{library.isEmpty() ? makeNotmuchIndex() : makeNotmuchIndex(library), store, ctx,
                             opener,
                             LocalMailService::Deps{[this] { return now; }, [this] { return awake; }}};
    explicit LocalRig(bool on = true, QByteArray otherLibrary = {})
        : switchedOn(switchOn(store, on)), library(std::move(otherLibrary)) {}
    static bool switchOn(VetraStore& store, bool on) {
        if (on) store.write(JSONObject{{LocalMailService::onKey, true}});
        return on;
    }
    void read() {
        service.refresh();
        QElapsedTimer clock;
        clock.start();
        while (service.loading() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

void shootLocal(LocalMailService& service, const QString& name) {
    const QByteArray dir = qgetenv("VETRA_MAIL_SHOTS");
    if (dir.isEmpty()) return;
    for (const ThemeName theme : {ThemeName::light, ThemeName::dark}) {
        Theme::setAppearance(theme);
        LocalMailBody body(service, 1'790'000'000'000);
        body.setFixedWidth(304);
        body.resize(304, std::max(160, body.sizeHint().height()));
        QPixmap pixmap(body.size() * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Theme::ns("surface"));
        QPainter p(&pixmap);
        body.render(&p, {}, {}, QWidget::DrawChildren);
        p.end();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        pixmap.save(QString::fromLocal8Bit(dir) + "/localmail-" + name + (theme == ThemeName::dark ? "-dark" : "-light") +
                    ".png");
    }
    Theme::setAppearance(ThemeName::light);
}

} // namespace

TEST(LocalMail, ListsTheNotmuchInboxWithUnreadAndImportantMail) {
    NotmuchHome home;
    home.mail("Ira Sen <ira@lumen.example>", "Lunch on Friday?", "Mon, 21 Sep 2026 09:00:00 +0000");
    home.mail("\"Boss Person\" <Boss@Work.example>", "Budget numbers", "Mon, 21 Sep 2026 10:00:00 +0000");
    home.mail("news@list.example", "Weekly digest", "Mon, 21 Sep 2026 08:00:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    ASSERT_TRUE(home.notmuch({"tag", "+flagged", "--", "from:boss@work.example"}));
    ASSERT_TRUE(home.notmuch({"tag", "-unread", "--", "from:news@list.example"}));

    const auto read = makeNotmuchIndex()->recent(40, "flagged", 0);
    ASSERT_TRUE(read.inbox) << read.problem.toStdString();
    EXPECT_EQ(read.inbox->unread, 2);
    ASSERT_EQ(read.inbox->messages.size(), 3);
    const LocalMailMessage& first = read.inbox->messages[0];
    EXPECT_EQ(first.subject, "Budget numbers"); // newest first
    EXPECT_EQ(first.id, "m2@example.com");
    EXPECT_TRUE(first.vip);
    EXPECT_TRUE(first.unread);
    EXPECT_EQ(first.received, 1'789'984'800'000.0);
    EXPECT_TRUE(QFile::exists(first.file)) << first.file.toStdString();
    EXPECT_FALSE(read.inbox->messages[1].vip);
    EXPECT_FALSE(read.inbox->messages[2].unread);
    EXPECT_EQ(makeNotmuchIndex()->recent(1, "flagged", 0).inbox->messages.size(), 1);

    LocalRig rig;
    rig.read();
    shootLocal(rig.service, "list");
}

TEST(LocalMail, WithoutAnIndexTheCardSaysSoPlainly) {
    NotmuchHome home(false);
    const auto read = makeNotmuchIndex()->recent(40, "flagged", 0);
    EXPECT_FALSE(read.inbox);
    EXPECT_TRUE(read.missing);
    EXPECT_EQ(read.problem, "No local mail index");
    LocalRig rig;
    rig.read();
    EXPECT_TRUE(rig.service.missing());
    LocalMailBody body(rig.service);
    EXPECT_EQ(body.shown(), LocalMailBody::Case::noIndex);
    shootLocal(rig.service, "no-index");
}

// A machine without notmuch's library: the index is opened on the first read, so the app still
// starts, and the card says what is missing instead of crashing or claiming there is no index.
TEST(LocalMail, WithoutTheNotmuchLibraryTheCardSaysItIsNotInstalled) {
    NotmuchHome home;
    home.mail("Ira Sen <ira@lumen.example>", "Lunch on Friday?", "Mon, 21 Sep 2026 09:00:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    const auto index = makeNotmuchIndex("libnotmuch.so.0-not-installed");
    for (int round = 0; round < 2; ++round) { // the second read does not look for it again
        const auto read = index->recent(40, "flagged", 0);
        EXPECT_FALSE(read.inbox);
        EXPECT_FALSE(read.missing);
        EXPECT_EQ(read.problem,
                  "The notmuch library is not installed, so the local mail index cannot be read.");
        EXPECT_FALSE(index->replied(0));
    }
    LocalRig rig(true, "libnotmuch.so.0-not-installed");
    rig.read();
    EXPECT_FALSE(rig.service.missing());
    EXPECT_EQ(rig.service.problem(),
              "The notmuch library is not installed, so the local mail index cannot be read.");
    LocalMailBody body(rig.service);
    EXPECT_EQ(body.shown(), LocalMailBody::Case::problem);
    shootLocal(rig.service, "no-library");
}

TEST(LocalMail, NewImportantMailRaisesOnePeek) {
    NotmuchHome home;
    home.mail("Boss <boss@work.example>", "Old news", "Mon, 21 Sep 2026 07:00:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    ASSERT_TRUE(home.notmuch({"tag", "+flagged", "--", "from:boss@work.example"}));
    LocalRig rig;
    rig.read();
    EXPECT_TRUE(rig.peeks.isEmpty()); // the first read only learns what is there

    home.mail("Boss <boss@work.example>", "Need this today", "Mon, 21 Sep 2026 11:00:00 +0000");
    home.mail("Someone <someone@else.example>", "Hi", "Mon, 21 Sep 2026 11:05:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    ASSERT_TRUE(home.notmuch({"tag", "+flagged", "--", "from:boss@work.example"}));
    rig.read();
    ASSERT_EQ(rig.peeks.size(), 1);
    EXPECT_EQ(rig.peeks[0].title, "Boss");
    EXPECT_EQ(rig.peeks[0].sub, "Need this today");
    rig.peeks[0].approve();
    ASSERT_EQ(rig.opener.opened.size(), 1);
    EXPECT_TRUE(rig.opener.opened[0].startsWith("file:///"));
    rig.read();
    EXPECT_EQ(rig.peeks.size(), 1); // seen mail never peeks again

    // A tag that is not a plain word never reaches the query.
    rig.store.write(JSONObject{{LocalMailService::vipTagKey, "flagged or tag:inbox"}});
    EXPECT_EQ(rig.service.vipTag(), "flagged");
}

// The card reads nothing until switched on; switching it off forgets the inbox and stops the
// reads; the switch is kept for the next launch.
TEST(LocalMail, TheCardReadsOnlyWhileSwitchedOn) {
    NotmuchHome home;
    home.mail("Ira Sen <ira@lumen.example>", "Lunch on Friday?", "Mon, 21 Sep 2026 09:00:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    LocalRig rig(false);
    EXPECT_FALSE(rig.service.on());
    rig.service.start();
    rig.service.refresh();
    EXPECT_FALSE(rig.service.loading());
    EXPECT_FALSE(rig.service.armed());
    EXPECT_FALSE(rig.service.inbox());

    rig.service.enable();
    EXPECT_TRUE(rig.service.armed());
    rig.read();
    ASSERT_TRUE(rig.service.inbox());
    EXPECT_EQ(rig.service.inbox()->messages.size(), 1);
    EXPECT_EQ(rig.store[LocalMailService::onKey]->boolValue(), true);

    rig.service.disable();
    EXPECT_FALSE(rig.service.armed());
    EXPECT_FALSE(rig.service.inbox());
    EXPECT_EQ(rig.store[LocalMailService::onKey]->boolValue(), false);

    // Mail older than three days is not listed; nothing is read while the screens are off.
    rig.service.enable();
    rig.read();
    rig.now += 4 * 86'400'000.0;
    rig.read();
    EXPECT_TRUE(rig.service.inbox()->messages.isEmpty());
    rig.awake = false;
    rig.service.refresh();
    EXPECT_FALSE(rig.service.loading());
}

// New unread mail peeks when it carries the important tag, when its sender was marked in the
// card, or when the user has answered that sender within 90 days.
TEST(LocalMail, MarkedAndAnsweredSendersPeekToo) {
    NotmuchHome home;
    home.mail("Ira Sen <Ira@Lumen.example>", "Lunch on Friday?", "Mon, 21 Sep 2026 09:00:00 +0000");
    home.mail("Dana <dana@north.example>", "Contract", "Sun, 20 Sep 2026 09:00:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    ASSERT_TRUE(home.notmuch({"tag", "+replied", "-unread", "--", "from:dana@north.example"}));
    LocalRig rig;
    rig.read();
    EXPECT_EQ(rig.service.replied(), QSet<QString>{"dana@north.example"});
    EXPECT_TRUE(rig.peeks.isEmpty());

    const LocalMailMessage ira = rig.service.inbox()->messages.first(); // the newer of the two
    ASSERT_EQ(ira.subject, "Lunch on Friday?");
    rig.service.toggleVIP(ira);
    EXPECT_TRUE(rig.service.isVip(ira));
    rig.service.toggleVIP(ira);
    rig.service.toggleVIP(ira);
    EXPECT_EQ(rig.store[LocalMailService::vipsKey], JSONValue(JSONArray{"ira@lumen.example"}));

    home.mail("Ira Sen <ira@lumen.example>", "Moved to noon", "Mon, 21 Sep 2026 12:00:00 +0000");
    home.mail("Dana <dana@north.example>", "Signed copy", "Mon, 21 Sep 2026 12:05:00 +0000");
    home.mail("Stranger <who@else.example>", "Hello", "Mon, 21 Sep 2026 12:10:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    rig.read();
    ASSERT_EQ(rig.peeks.size(), 1);
    EXPECT_EQ(rig.peeks[0].title, "Dana"); // the newer of the two worth a peek
    EXPECT_EQ(rig.peeks[0].sub, "Signed copy, and 1 more");

    // In focus mode nothing peeks, and what arrived then never peeks later.
    rig.ctx.setFocusMode(true);
    home.mail("Ira Sen <ira@lumen.example>", "Running late", "Mon, 21 Sep 2026 12:20:00 +0000");
    ASSERT_TRUE(home.notmuch({"new", "--quiet"}));
    rig.read();
    rig.ctx.setFocusMode(false);
    rig.read();
    EXPECT_EQ(rig.peeks.size(), 1);

    // A restart keeps the marks.
    LocalMailService again(makeNotmuchIndex(), rig.store, rig.ctx, rig.opener);
    EXPECT_EQ(again.vips(), QSet<QString>{"ira@lumen.example"});
    EXPECT_TRUE(again.on());
}

TEST(LocalMail, ReplyAddressesCannotCarryExtraHeaders) {
    LocalMailMessage m;
    m.id = "abc@example.com";
    m.sender = "\"Ira\" <Ira@Lumen.example>";
    m.subject = "Plans\r\nBcc: evil@example.com";
    EXPECT_EQ(LocalMail::replyURL(m),
              "mailto:ira%40lumen.example?subject=Re%3A%20Plans%0D%0ABcc%3A%20evil%40example.com"
              "&In-Reply-To=%3Cabc%40example.com%3E");
    m.sender = "Ira <ira@lumen.example?bcc=evil@example.com>";
    EXPECT_TRUE(LocalMail::replyURL(m).startsWith("mailto:ira%40lumen.example%3Fbcc%3Devil%40example.com?"));
    m.sender = "Nobody";
    EXPECT_EQ(LocalMail::replyURL(m), "");
    const QList<std::pair<QString, std::optional<QString>>> tags{
        {"flagged", QString("flagged")}, {" vip ", QString("vip")}, {"a b", std::nullopt}, {"", std::nullopt},
        {"x)", std::nullopt}};
    for (const auto& [tag, clean] : tags)
        EXPECT_EQ(LocalMail::cleanTag(tag), clean) << tag.toStdString();
}
