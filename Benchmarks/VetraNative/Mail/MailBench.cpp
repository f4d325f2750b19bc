// The mail tiles' figures: the dashboard of 40 triaged threads rebuilt, one frame of the Mail
// tile at 2x with that dashboard, and the 200 newest messages listed from a notmuch index of
// VETRA_BENCH_NOTMUCH_SIZE messages (50,000 unless told), made once in a temporary folder
// and removed at the end.
#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"
#include "VetraCore/Mail/Dashboard.h"
#include "VetraNative/Mail/MailService.h"
#include "VetraNative/Mail/Views/MailBody.h"
#include "VetraNative/Mail/Views/MailTile.h"
#include "VetraNative/Platform/LocalMailIndex.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Theme/Theme.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace vetra;

namespace {

QList<TriagedMessage> fortyThreads() {
    QList<TriagedMessage> out;
    for (int i = 0; i < 40; ++i) {
        TriagedMessage t;
        t.message.id = "m" + QString::number(i);
        t.message.threadId = "t" + QString::number(i);
        t.message.from = MailAddress{QString("Sender %1").arg(i), QString("s%1@lumen.example").arg(i)};
        t.message.subject = "Question " + QString::number(i);
        t.message.date = QString("2026-09-21T%1:00:00.000Z").arg(10 + i % 10);
        t.message.body = "Could you look at item " + QString::number(i) + " before Friday? Code 1234 inside.";
        t.verdict.urgency = allUrgencies()[i % 5];
        t.verdict.category = allCategories()[i % 7];
        t.verdict.summary = "Summary of mail " + QString::number(i);
        t.verdict.needsReply = i % 3 == 0;
        t.verdict.confidence = 0.8;
        t.modelId = QStringLiteral("claude-sonnet-5");
        t.tier = QStringLiteral("light");
        out.append(t);
    }
    return out;
}

void DashboardOf40(benchmark::State& state) {
    const QList<TriagedMessage> messages = fortyThreads();
    for (auto _ : state)
        benchmark::DoNotOptimize(Dashboard::build(messages, {}, 1'790'000'000'000, 1.5));
}
BENCHMARK(DashboardOf40)->Unit(benchmark::kMillisecond);

void MailTileFrameAt2x(benchmark::State& state) {
    // The app registers its bundled faces at start; without them every text's font is looked up
    // through fontconfig again, which the app never does.
    Theme::registerFonts();
    auto service = MailService::create(MailService::Parts{});
    TileContext ctx(false);
    MailTile tile(*service, ctx, {});
    MailView view;
    view.source = QStringLiteral("gmail");
    view.connection = QStringLiteral("connected");
    view.account = QStringLiteral("me@northbeam.example");
    view.liveModel = true;
    view.lookbackHours = 24;
    view.dashboard = *toJSON(Dashboard::build(fortyThreads(), {}, 1'790'000'000'000, 1.5));
    tile.show(view);
    MailBody body(tile);
    body.setFixedWidth(330);
    body.resize(330, 900);
    bench::WidgetFrame frame(body, 2);
    for (auto _ : state)
        frame.paint();
}
BENCHMARK(MailTileFrameAt2x)->Unit(benchmark::kMillisecond);

void Notmuch200Of(benchmark::State& state) {
    const int size = qEnvironmentVariableIntValue("VETRA_BENCH_NOTMUCH_SIZE") > 0
                         ? qEnvironmentVariableIntValue("VETRA_BENCH_NOTMUCH_SIZE")
                         : 50000;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("mail/cur"));
    QDir().mkpath(dir.filePath("mail/new"));
    QDir().mkpath(dir.filePath("mail/tmp"));
    for (int i = 0; i < size; ++i) {
        QFile f(dir.filePath(QString("mail/cur/%1.eml").arg(i)));
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the fixture");
            return;
        }
        f.write(QString("From: Sender %1 <s%1@example.com>\nSubject: Mail %1\nDate: %2\nMessage-ID: <b%1@example.com>\n\nHi.\n")
                    .arg(i)
                    .arg(QDateTime::fromSecsSinceEpoch(1'700'000'000 + qint64(i) * 60).toString(Qt::RFC2822Date))
                    .toUtf8());
    }
    QFile config(dir.filePath(".notmuch-config"));
    config.open(QIODevice::WriteOnly);
    config.write(("[database]\npath=" + dir.filePath("mail") + "\n[new]\ntags=unread;inbox;\n").toUtf8());
    config.close();
    qputenv("NOTMUCH_CONFIG", config.fileName().toLocal8Bit());
    QProcess index;
    index.start(QStringLiteral("notmuch"), {QStringLiteral("new"), QStringLiteral("--quiet")});
    if (!index.waitForFinished(-1) || index.exitCode() != 0) {
        state.SkipWithError("notmuch new failed");
        return;
    }
    const auto reader = makeNotmuchIndex();
    for (auto _ : state) {
        const auto read = reader->recent(200, QStringLiteral("flagged"), 0);
        if (!read.inbox || read.inbox->messages.size() != 200) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(read);
    }
    state.counters["messages"] = size;
}
BENCHMARK(Notmuch200Of)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
