#include "VetraNative/Voice/VoiceWiring.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Assistant/Persona.h"
#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/HeldAsk.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/OffMain.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Home/HomeTools.h"
#include "VetraNative/Mail/MailTools.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Platform/DesktopApps.h"
#include "VetraNative/Platform/LoginUser.h"
#include "VetraNative/Platform/ProcFS.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Terminal/TerminalOpener.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Voice/LinuxMachine.h"
#include "VetraNative/Voice/Speaker.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Voice/VoiceHosts.h"
#include "VetraNative/Support/FirstFrame.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <csignal>
#include <utility>

namespace vetra::VoiceWiring {

namespace voicewiringdetail {
// The desktop's app names, read once off the main thread for the grammar.
QStringList appNames;

// Over the run's tiles, task list and day, which may be gone.
VoiceGrammar::Words grammarWords(const QPointer<TileRegistry>& tiles, const QPointer<TaskStore>& tasks,
                                 const QPointer<DayService>& day) {
    VoiceGrammar::Words words;
    if (tiles) {
        for (const Tile* tile : tiles->all()) {
            words.cards.append(tile->spec().label);
            words.cards.append(tile->spec().id);
        }
    }
    words.cards << QStringLiteral("agents") << QStringLiteral("bots") << QStringLiteral("settings");
    if (tasks) words.dayWords = tasks->openTaskTitles();
    if (day)
        for (const DayEvent& e : day->view().events) words.dayWords.append(e.title);
    words.apps = appNames;
    return words;
}

QCoro::Task<bool> askOnNotch(TileContext* ctx, MachineHost::Ask ask) {
    const HeldAsk::Card card{ask.title, ask.sub, ask.yes, ask.no, 20, QStringLiteral("voice-")};
    co_return co_await HeldAsk::ask(ctx, card);
}

// The agent sessions' side of the assistant: the panel, the sessions the app follows, and
// the terminal opener.
std::shared_ptr<SessionsShell> sessionsShell(TileContext& ctx, std::function<QList<LiveSession>()> sessions,
                                             QPointer<TileRegistry> tiles) {
    SessionsShell::Deps d;
    d.ctx = &ctx;
    d.sessions = [sessions = std::move(sessions)] { return sessions ? sessions() : QList<LiveSession>(); };
    d.approve = [context = &ctx](MachineHost::Ask ask) { return askOnNotch(context, std::move(ask)); };
    d.inTerminal = [](QString command) -> QCoro::Task<bool> {
        const std::function<bool()> work = [command] { return TerminalOpener().run(command, std::nullopt).first; };
        co_return co_await offMain(TerminalOpener::queue(), work, false);
    };
    d.resume = [](LiveSession session) -> QCoro::Task<QString> {
        const std::function<QString()> work = [session] {
            return TerminalOpener().open(session.id, session.agent, session.cwd, std::nullopt, std::nullopt).text;
        };
        co_return co_await offMain(TerminalOpener::queue(), work, QStringLiteral("A terminal could not be opened"));
    };
    // Ctrl+C in its terminal, as the person would press it; only while the pid is still the
    // agent it was.
    d.interrupt = [](const LiveSession& session) {
        if (!session.pid) return false;
        const auto line = ProcFS::commandLine(*session.pid);
        if (!line || !line->contains(rawValue(session.agent))) return false;
        return ::kill(pid_t(*session.pid), SIGINT) == 0;
    };
    d.hasTile = [tiles](const QString& id) { return tiles && tiles->tile(id) != nullptr; };
    return std::make_shared<SessionsShell>(std::move(d));
}


// The hosts of the features this run has: its music, notes, mail, usage, tasks, day and
// scheduler, when it has them.
AssistantHosts assistantHosts(const Services& services) {
    TileContext& ctx = *services.ctx;
    NowPlayingService* nowPlaying = services.nowPlaying;
    MusicService* music = services.music;
    AssistantHosts hosts;
    hosts.tasks = std::make_shared<TaskStoreHost>(*services.tasks);
    hosts.time = std::make_shared<TimeEngineHost>([time = QPointer<TimeEngine>(services.time)] { return time.data(); });
    if (DayService* day = services.day) hosts.day = std::make_shared<DayServiceHost>(*day);
    if (SchedulerService* scheduler = services.scheduler) hosts.schedule = std::make_shared<SchedulerHost>(*scheduler);
    if (NoteDrafts* drafts = services.noteDrafts) hosts.notes = std::make_shared<VoiceNotes>(*drafts);
    if (MailService* mail = services.mail) hosts.mail = std::make_shared<VoiceMail>(*mail, MailTools::notchAsk(ctx));
    if (Connections* hub = services.connections) hosts.connections = std::make_shared<VoiceConnections>(*hub);
    hosts.shell = sessionsShell(ctx, services.sessions, services.tiles);
    if (BotsHub* bots = services.bots) hosts.bots = std::make_shared<BotsVoiceHost>(*bots, &ctx);
    if (UsageService* usage = services.usage) hosts.usage = std::make_shared<UsageVoiceHost>(*usage, [] { return LocalCal::current(); });
    if (nowPlaying && music) hosts.music = std::make_shared<LiveMusicHost>(*nowPlaying, *music);
    return hosts;
}

QList<ToolRegistration> homeTools(HomeService* home) {
    if (!home) return {};
    // The home's six tools, after the catalog's own; each change they ask for waits for the
    // user's approval in the Home card or on the notch. They share one host over the run's
    // home service, held by the tools themselves.
    const auto host = std::make_shared<VoiceHome>(*home);
    QList<ToolRegistration> homeTools;
    for (const HomeTools::Tool& tool : HomeTools::all()) {
        const auto run = tool.run;
        homeTools.append({ToolDef{tool.name, tool.description, tool.inputSchema}, tool.label,
                          [run, host](JSONObject args) { return run(*host, std::move(args)); }});
    }
    return homeTools;
}

// The run's controller, over the one sound-server client, the speech queue and the speaker
// (which go with it), the vault's key and the app's web client.
std::unique_ptr<VoiceController> makeVoiceController(const Services& services) {
    TileContext& ctx = *services.ctx;
    SpeechListener::Deps listen;
    listen.sound = PulseAudio::shared();
    listen.recognizer = [] { return std::make_unique<PocketSphinxRecognizer>(); };
    // The recogniser and its model come with the first hold, not with the start.
    auto listener = std::make_shared<SpeechListener>(std::move(listen));
    auto* synth = new QtSpeechSynth;
    auto* speaker = new Speaker(synth);

    VoiceController::Deps d;
    d.ctx = &ctx;
    d.bar = services.bar;
    d.store = &VetraStore::shared();
    d.listener = listener;
    d.speaker = speaker;
    d.assistant.transport = std::make_shared<WebClientTransport>(NetworkHTTP::shared(), 60);
    d.assistant.credential = [hub = services.connections](const QString& name) -> std::optional<QString> {
        if (!hub) return std::nullopt;
        return hub->vault().get(name);
    };
    d.assistant.userName = [] { return Persona::accountFirstName(LoginUser::fullName()); };
    d.assistant.calendar = [] { return LocalCal::current(); };
    d.assistant.devMock = Env::flag(QStringLiteral("VETRA_ASSISTANT_MOCK"));
    // A stand-in for Anthropic's service, as the mail takes one; loopback only.
    if (const auto fake = Env::standIn(QStringLiteral("VETRA_FAKE_ANTHROPIC")))
        d.assistant.url = *fake + QStringLiteral("/v1/messages");
    d.now = [] { return Clock::now(); };
    d.talkKey = [] { return AppShortcuts::shared().readableKey(ShortcutId::dictate); };
    d.words = [tiles = QPointer<TileRegistry>(services.tiles), tasks = QPointer<TaskStore>(services.tasks),
               day = QPointer<DayService>(services.day)] { return grammarWords(tiles, tasks, day); };
    // The apps' names are read once, away from the main thread, when the first hold starts:
    // only the grammar uses them, and the read opens GIO, which a run that never listens has no
    // use for. The recogniser's first start takes far longer than the read, so the first hold
    // hears them too. Handed back as a plain call, not a waiting coroutine, so a run that ends
    // before the read lands leaves nothing suspended behind it.
    d.holdStarting = [] {
        static SerialQueue names(QStringLiteral("app.pindle.appnames"));
        static bool asked = false;
        if (std::exchange(asked, true)) return;
        names.async([] {
            QStringList out;
            for (const DesktopApps::Entry& e : GioDesktopApps().entries()) out.append(e.name);
            SerialQueue::onMain(QPointer<QObject>(qApp), [out] { appNames = out; });
        });
    };
    d.home = QDir::homePath();
    d.hosts = assistantHosts(services);
    d.machine = LinuxMachine::forApp(ctx);
    d.roast = std::make_shared<RoastSetting>(VetraStore::shared());
    d.tools = homeTools(services.home);
    auto voice = std::make_unique<VoiceController>(std::move(d));
    // The speaker goes with the controller, and its voice with the speaker.
    synth->setParent(speaker);
    speaker->setParent(voice.get());

    return voice;
}

} // namespace voicewiringdetail

using namespace voicewiringdetail;

std::unique_ptr<VoiceController> start(const Services& services) {
    std::unique_ptr<VoiceController> voice = makeVoiceController(services);
    if (BarHooks* bar = services.bar) {
        wireMicButton(*voice, *bar);
        showSpaceHint(*bar);
    }
    // The run's one fact of hearing, for every view that offers talking.
    if (TileContext* ctx = services.ctx) {
        VoiceController* controller = voice.get();
        QObject::connect(controller, &VoiceController::changed, ctx, [ctx, controller] { ctx->setHears(controller->hears()); });
        ctx->setHears(controller->hears());
    }
    // Whether there is a microphone is asked once the pill's first frame is out, and answered
    // on the speech queue: the ask opens the sound server's library with the sound-file and
    // codec libraries it pulls in, milliseconds of a worker on the processors the frame is
    // drawn on, and nothing shows the answer before the panel opens.
    FirstFrame::after(voice.get(), [controller = voice.get()] { controller->checkMicrophone(); });
    return voice;
}


void wireMicButton(VoiceController& voice, BarHooks& bar) {
    VoiceController* controller = &voice;
    QObject::connect(&bar, &BarHooks::micPressed, controller, [controller] { controller->startHold(false); });
    QObject::connect(&bar, &BarHooks::micReleased, controller, &VoiceController::stopHold);
}

void showSpaceHint(BarHooks& bar) {
    bar.setSpaceHint(true);
    // The bar names the key the person set, and follows it when they change it.
    BarHooks* hooks = &bar;
    const auto publish = [hooks] { hooks->setTalkKey(AppShortcuts::shared().readableKey(ShortcutId::dictate)); };
    QObject::connect(&AppShortcuts::shared(), &AppShortcuts::viewsChanged, hooks, publish);
    // Only the open panel's bar shows the key, and reading it works out every shortcut's
    // state: the first read waits for the pill's first frame.
    FirstFrame::after(hooks, publish);
}

// Going to sleep drops any listening at once.
Subscription watchSleep(VoiceController& controller, Visibility& visibility) {
    QPointer<VoiceController> voice(&controller);
    Visibility* screens = &visibility;
    return visibility.addListener([voice, screens] {
        if (voice && !screens->state().screensOn) voice->cancelListening();
    });
}

} // namespace vetra::VoiceWiring
