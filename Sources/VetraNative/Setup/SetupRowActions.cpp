#include "VetraNative/Setup/SetupRowActions.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Connections/VaultError.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Day/DayService.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace vetra::SetupRowActions {

using Setup::RowId;

namespace {

using Work = SetupModel::Work;

// The facts gathered again, then the row's status as the outcome.
Work statusWork(RowId row, QPointer<SetupModel> m) {
    return [row, m]() -> QCoro::Task<std::optional<SetupModel::Result>> {
        if (!m) co_return std::nullopt;
        co_await m->refreshFacts();
        if (!m) co_return std::nullopt;
        const Setup::RowStatus status = m->status(row);
        co_return SetupModel::Result{Setup::isWorking(status), status.detail, false};
    };
}

Work saveWork(QString key, QPointer<SetupModel> m) {
    return [key, m]() -> QCoro::Task<std::optional<SetupModel::Result>> {
        if (!m) co_return std::nullopt;
        const SetupModel::Result r = co_await m->saveRow(key);
        co_return r;
    };
}

Work listenWork(QPointer<SetupModel> m) {
    return [m]() -> QCoro::Task<std::optional<SetupModel::Result>> {
        if (!m) co_return std::nullopt;
        const SetupModel::Result r = co_await m->listen(5000);
        co_return r;
    };
}

QString homeFolder() { return QDir::homePath(); }

// A removal the keyring refused, in a disconnect's words: its own reason speaks of a write,
// and what the user needs to know is that the keys are still there.
QString notDisconnected(const QString& why) {
    if (why == VaultError::locked().description())
        return QStringLiteral("Still connected: the desktop keyring is not available, so the keys saved there stay.");
    return QStringLiteral("Still connected: the desktop keyring kept the saved keys. ") + why;
}

} // namespace

SetupRowWords::Inputs inputs(RowId row, const SetupModel& model) {
    SetupRowWords::Inputs in;
    in.view = model.fullView(row);
    in.facts = model.facts();
    in.hasDrafts = !model.rowDrafts(Setup::rawValue(row)).isEmpty();
    in.home = model.facts() ? model.facts()->home : homeFolder();
    return in;
}

Primary googlePrimary(const ConnectionView& view, SetupModel& model) {
    const bool drafts = !model.rowDrafts(QStringLiteral("gmail")).isEmpty();
    const bool secret = !view.values.value(SecretKey::gmailClientId).isEmpty() &&
                        !view.values.value(SecretKey::gmailClientSecret).isEmpty();
    const QString label = SetupRowWords::googleLabel(view, drafts);
    QPointer<SetupModel> m(&model);
    return Primary{label, QStringLiteral("Finish signing in in your browser"),
                   [m, drafts, secret]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                       if (!m) co_return std::nullopt;
                       if (drafts || !secret) {
                           const SetupModel::Result saved = co_await m->saveRow(QStringLiteral("gmail"));
                           if (!m) co_return saved;
                           const auto now = m->fullView(RowId::gmail);
                           if (!now || now->values.value(SecretKey::gmailClientId).isEmpty() ||
                               now->values.value(SecretKey::gmailClientSecret).isEmpty())
                               co_return saved;
                       }
                       const TestResult r = co_await m->hub().connectGoogle(
                           [](const QString& url) { return ConnectionsHub::browser()(url); });
                       co_return SetupModel::Result{r.ok, r.message, false};
                   }};
}

std::optional<Primary> primary(RowId row, SetupModel& model) {
    const SetupRowWords::Inputs in = inputs(row, model);
    const auto words = SetupRowWords::primary(row, in);
    if (!words) return std::nullopt;
    QPointer<SetupModel> m(&model);
    const QString key = Setup::rawValue(row);
    switch (row) {
    case RowId::anthropic:
    case RowId::github:
    case RowId::home_assistant:
    case RowId::youtube:
    case RowId::claude_code:
    case RowId::codex:
    case RowId::grok_cli:
    case RowId::grok_bot:
        return Primary{words->label, words->working, saveWork(key, m)};
    case RowId::gmail:
        return googlePrimary(*in.view, model);
    case RowId::obsidian:
        return Primary{words->label, words->working, [m]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                           if (!m) co_return std::nullopt;
                           const auto r = co_await chooseVault(*m);
                           co_return r;
                       }};
    case RowId::speech:
        if (SetupRowWords::nothingToHear(in)) return Primary{words->label, words->working, statusWork(row, m)};
        return Primary{words->label, words->working, listenWork(m)};
    case RowId::desktopCalendar:
    case RowId::microphone:
    case RowId::alexa:
        return Primary{words->label, words->working, statusWork(row, m)};
    }
    return std::nullopt;
}

void run(RowId row, const Primary& primary, SetupModel& model) {
    model.act(Setup::rawValue(row), primary.working, primary.run);
}

void test(RowId row, SetupModel& model) {
    QPointer<SetupModel> m(&model);
    const QString key = Setup::rawValue(row);
    if (row == RowId::speech && !SetupRowWords::nothingToHear(inputs(row, model))) {
        model.act(key, QStringLiteral("Listening. Say anything."), listenWork(m), true);
        return;
    }
    if (const auto id = Setup::isConnectionRow(row) ? parseConnectionId(key) : std::nullopt) {
        const ConnectionId which = *id;
        // The fields as the user sees them: what was typed and not saved yet is tested.
        QMap<QString, QString> typed;
        bool anyTyped = false;
        const QHash<QString, QString> drafts = model.rowDrafts(key);
        for (auto it = drafts.cbegin(); it != drafts.cend(); ++it) {
            typed.insert(it.key(), it.value());
            anyTyped = anyTyped || !it.value().trimmed().isEmpty();
        }
        model.act(
            key, QStringLiteral("Testing"),
            [m, which, typed, anyTyped]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                if (!m) co_return std::nullopt;
                const TestResult r = co_await m->hub().test(which, typed);
                if (m) m->reloadConnections();
                co_return SetupModel::Result{r.ok, r.message, false, true, anyTyped};
            },
            true);
        return;
    }
    if (row == RowId::desktopCalendar) {
        // A Test that reads: the desktop's calendar service is opened and read, so the row says
        // Connected only once it answered.
        model.act(
            key, QStringLiteral("Reading the desktop's calendars"),
            [m, work = statusWork(row, m)]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                if (!m) co_return std::nullopt;
                if (DayService* day = m->day()) {
                    const DayView read = co_await day->readDesktop();
                    Q_UNUSED(read);
                }
                if (!m) co_return std::nullopt;
                std::optional<SetupModel::Result> r = co_await work();
                co_return r;
            },
            true);
        return;
    }
    model.act(key, QStringLiteral("Testing"), statusWork(row, m), true);
}

void disconnect(RowId row, SetupModel& model) {
    if (!Setup::isConnectionRow(row)) return;
    const QString key = Setup::rawValue(row);
    const auto id = parseConnectionId(key);
    if (!id) return;
    QPointer<SetupModel> m(&model);
    const ConnectionId which = *id;
    model.act(key, QStringLiteral("Disconnecting"), [m, which, key]() -> QCoro::Task<std::optional<SetupModel::Result>> {
        if (!m) co_return std::nullopt;
        // The hub's vault clears the row's values on the keyring's own thread, so the app goes
        // on while the keyring answers.
        const QList<ConnectionView> cleared = co_await m->hub().disconnect(which);
        Q_UNUSED(cleared);
        if (!m) co_return std::nullopt;
        m->reloadConnections();
        // A keyring that refused kept the values: the row says so, and nothing typed goes.
        if (const auto why = m->hub().saveFailure(which)) co_return SetupModel::Result{false, notDisconnected(*why), false};
        m->clearDrafts(key);
        co_return SetupModel::Result{true, SetupRowWords::disconnected(key, m->fullView(*Setup::parseRowId(key))), false};
    });
}

QString title(RowId row, const SetupModel& model) {
    if (Setup::isConnectionRow(row) && !model.views().isEmpty()) return SetupRowWords::title(row, model.fullView(row));
    return Setup::rowName(row, Setup::State{model.connections(), model.facts()});
}

PickRequest pickRequest(const QString& kind) {
    if (kind == u"bridge")
        return {QStringLiteral("Choose the Grok Bot bridge file"), QStringLiteral("Use this bridge"), false, homeFolder(),
                QStringLiteral("JSON files (*.json)")};
    if (kind == u"vault")
        return {QStringLiteral("Choose your Obsidian vault"), QStringLiteral("Use this vault"), true, homeFolder(),
                QString()};
    if (kind == u"datadir")
        return {QStringLiteral("Choose a folder for Pindle’s data"), QStringLiteral("Move here"), true, homeFolder(),
                QString()};
    if (kind == u"grokbot") {
        const QString config = homeFolder() + QStringLiteral("/.config");
        return {QStringLiteral("Choose Grok Bot's folder"), QStringLiteral("Use this folder"), true,
                QFileInfo(config).isDir() ? config : homeFolder(), QString()};
    }
    const QString local = homeFolder() + QStringLiteral("/.local/bin");
    const QString start = kind == u"grok" ? homeFolder() + QStringLiteral("/.grok/bin")
                          : QFileInfo(local).isDir() ? local
                                                     : QStringLiteral("/usr/local/bin");
    return {QStringLiteral("Choose the ") + kind + QStringLiteral(" binary"), QStringLiteral("Use this binary"), false, start,
            QString()};
}

std::function<std::optional<QString>(const PickRequest&)> picker = [](const PickRequest& r) -> std::optional<QString> {
    QFileDialog dialog(nullptr, r.title, r.startIn);
    dialog.setLabelText(QFileDialog::Accept, r.prompt);
    if (r.folders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!r.filter.isEmpty()) dialog.setNameFilter(r.filter);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().first();
    if (path.isEmpty()) return std::nullopt;
    return path;
};

std::optional<QString> pickPath(const QString& kind) {
    if (!picker) return std::nullopt;
    return picker(pickRequest(kind));
}

QCoro::Task<std::optional<SetupModel::Result>> chooseVault(SetupModel& model) {
    QPointer<SetupModel> m(&model);
    const auto folder = pickPath(QStringLiteral("vault"));
    if (!folder || !m) co_return std::nullopt;
    // Notes go to the chosen vault from now on, not into the app only.
    m->hub().store().write({{QStringLiteral("notesInAppOnly"), JSONValue(false)}});
    m->reloadConnections();
    const QList<ConnectionView> chosen = co_await m->hub().chooseVault(*folder);
    Q_UNUSED(chosen);
    if (!m) co_return std::nullopt;
    m->reloadConnections();
    co_return m->outcome(QStringLiteral("obsidian"));
}

bool openTypedAddress(const QString& address, const std::function<bool(const QString&)>& open) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return false;
    const QString text = url.toString();
    return open ? open(text) : ConnectionsHub::browser()(text);
}

} // namespace vetra::SetupRowActions
