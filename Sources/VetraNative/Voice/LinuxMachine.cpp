#include "VetraNative/Voice/LinuxMachine.h"

#include "VetraCore/Panel/HeldAsk.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/OffMain.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Platform/DesktopApps.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <QDir>

namespace vetra {

LinuxMachine::LinuxMachine(Deps deps)
    : deps_(std::move(deps)), queue_(std::make_unique<SerialQueue>(QStringLiteral("app.pindle.machine"))) {}

LinuxMachine::~LinuxMachine() = default;

std::shared_ptr<LinuxMachine> LinuxMachine::forApp(TileContext& ctx) {
    Deps d;
    d.ctx = &ctx;
    d.apps = std::make_shared<GioDesktopApps>();
    d.urls = &UrlOpener::desktop();
    d.environment = Env::env();
    d.home = QDir::homePath();
    return std::make_shared<LinuxMachine>(std::move(d));
}

QMap<QString, QString> LinuxMachine::scrubbed(const QHash<QString, QString>& environment) {
    QMap<QString, QString> out;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        const QString name = it.key().toUpper();
        if (name.endsWith(QLatin1String("_KEY")) || name.contains(QLatin1String("TOKEN")) ||
            name.contains(QLatin1String("SECRET")) || name.contains(QLatin1String("PASSWORD")) ||
            name.startsWith(QLatin1String("VETRA_")) || name.startsWith(QLatin1String("PINDLE_")))
            continue;
        out.insert(it.key(), it.value());
    }
    return out;
}

QCoro::Task<std::optional<MachineHost::App>> LinuxMachine::findApp(QString name) {
    const std::shared_ptr<DesktopApps> apps = deps_.apps;
    if (!apps) co_return std::nullopt;
    const std::function<std::optional<DesktopApps::Entry>()> work = [apps, name] {
        return DesktopApps::match(apps->entries(), name);
    };
    const std::optional<DesktopApps::Entry> found = co_await offMain(*queue_, work, std::nullopt);
    if (!found) co_return std::nullopt;
    co_return App{found->id, found->name, found->command};
}

QCoro::Task<bool> LinuxMachine::openApp(App app) {
    const std::shared_ptr<DesktopApps> apps = deps_.apps;
    if (!apps) co_return false;
    const QString id = app.id;
    const std::function<bool()> work = [apps, id] { return apps->launch(id); };
    co_return co_await offMain(*queue_, work, false);
}

QCoro::Task<bool> LinuxMachine::openURL(QUrl url) {
    if (!deps_.urls) co_return false;
    co_return !deps_.urls->open(url.toString(QUrl::FullyEncoded), {QStringLiteral("https"), QStringLiteral("http")});
}

QCoro::Task<std::optional<MachineHost::ShellRun>> LinuxMachine::shell(QString command) {
    const QMap<QString, QString> env = scrubbed(deps_.environment);
    const QString home = deps_.home;
    const double seconds = deps_.shellSeconds;
    const std::function<std::optional<ShellRun>()> work = [command, env, home, seconds]() -> std::optional<ShellRun> {
        const ChildProcess::Result r =
            ChildProcess::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, env, home, seconds, true);
        if (!r.started) return std::nullopt;
        return ShellRun{r.out.left(maxOutput), r.timedOut ? -1 : r.exit};
    };
    co_return co_await offMain(*queue_, work, std::nullopt);
}

QCoro::Task<bool> LinuxMachine::approve(Ask ask) {
    const HeldAsk::Card card{ask.title, ask.sub, ask.yes, ask.no, deps_.askSeconds, QStringLiteral("machine-")};
    co_return co_await HeldAsk::ask(deps_.ctx, card);
}

RoastLevel RoastSetting::roastLevel() { return RoastLevels::from(store_[QStringLiteral("roastLevel")]); }

void RoastSetting::setRoastLevel(RoastLevel level) {
    store_.write(JSONObject{{QStringLiteral("roastLevel"), RoastLevels::raw(level)}});
}

} // namespace vetra
