#pragma once

#include "VetraCore/Support/HTTPClient.h"
#include "VetraCore/Usage/ClaudeUsage.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

class SessionStore;
class TileContext;
class UsageEngine;
class VetraStore;

// The owner of a run's Claude Code usage meters (main thread). It runs the
// usage engine over Claude Code's files, feeds it the session watcher's transcript changes,
// paces it by whether the panel is open, keeps the report the views show, warns on the notch
// when a five-hour window runs high or resets, connects Claude Code's status line to the
// status file, and fetches exact limits from the usage endpoint when the user asks for them.
class UsageService : public QObject {
    Q_OBJECT
public:
    // The usage endpoint's host. Fixed in the code: no file or variable can send the
    // user's token elsewhere.
    static inline const QString usageHost = QStringLiteral("https://api.anthropic.com");

    struct Paths {
        QString claudeHome; // Claude Code's home (transcripts, settings.json, credentials)
        QString dataDir;    // the application's data folder (the status file)
        static Paths current();
    };

    // What the capability report reads of the usage meters (TruthService asks it afresh).
    struct UsageSignal {
        qint64 scannedFiles = 0;
        qint64 weekTokens = 0;
    };

    // The result of one request to the usage endpoint.
    struct Fetch {
        enum class Kind { ok, failed, unauthorized };
        Kind kind = Kind::failed;
        std::optional<ClaudeUsage::Official> figures;
        QString sentence;
    };

    // `usageBase` is the endpoint's scheme and host; only tests pass another (a local fake).
    // `ctx` is the panel whose opening paces the meters and whose notch tells the warnings.
    UsageService(VetraStore& store, TileContext& ctx, Paths paths, QString usageBase = usageHost,
                 QObject* parent = nullptr);
    ~UsageService() override;

    // ---- meters ----
    // Wires the engine to the session store's transcript changes and the panel, and starts
    // it. Must run before the session store starts; a second call does nothing.
    void start(SessionStore& sessions);
    const std::optional<ClaudeUsage::Report>& report() const { return report_; }
    const std::optional<ClaudeUsage::Report>& latest() const { return latest_; }
    const QString& planChoice() const { return planChoice_; }
    // "auto", "pro", "max5" or "max20".
    void setPlan(const QString& choice);
    void panelOpened();
    // Receives each engine report on the main thread.
    void apply(const ClaudeUsage::Report& report);
    UsageSignal usageSignal();
    UsageEngine* engine() const { return engine_.get(); }
    // The panel the meters follow; the views over this service follow the same one.
    TileContext& context() const { return ctx_; }
    // The wall clock in ms; tests replace it.
    std::function<double()> clock;

    // ---- status line ----
    QString settingsPath() const;
    QString statusPath() const;
    bool lineOn() const;
    // Installs the command that copies Claude Code's status-line input into the status
    // file; true when the feed is on afterwards.
    bool connectLine();
    // Puts the previous status line back while ours is still the one installed.
    void disconnectLine();
    int lineChanged() const { return lineChanged_; }
    // Why the last connect or disconnect left the settings alone, if it did.
    const std::optional<QString>& lineProblem() const { return lineProblem_; }
    // The status-line command for a status file and the command it replaces.
    static QString lineCommand(const QString& statusPath, const std::optional<QString>& previous);
    static QString shellQuote(const QString& text);

    // ---- exact limits ----
    bool exactOn() const { return exactOn_; }
    const std::optional<QString>& exactProblem() const { return exactProblem_; }
    const std::optional<double>& exactAt() const { return exactAt_; }
    bool fetching() const { return fetching_; }
    // When an unforced fetch may next start (after the last success or failure).
    std::optional<double> nextTry() const { return nextTry_; }
    void connectExact();
    void disconnectExact();
    void fetchExact(bool force);
    // One request to the usage endpoint at `base`.
    static QCoro::Task<Fetch> fetchUsage(HTTPClient& http, QString token, QString base, std::function<double()> clock);
    // Claude Code's access token from its credentials file; never logged or shown.
    std::optional<QString> readClaudeToken() const;

    static inline const QString noSignIn =
        QStringLiteral("Pindle could not read Claude Code’s sign-in. Sign in with claude, then connect again.");
    static inline const QString offline = QStringLiteral("Can’t reach Anthropic right now.");
    static inline const QString expired =
        QStringLiteral("Claude Code’s sign-in has expired. Run claude once, and this picks it up.");
    static constexpr double exactPauseMs = 300'000;
    static constexpr double exactPauseCapMs = 1'800'000;

signals:
    void reportChanged();
    void planChoiceChanged();
    void exactChanged();
    void lineChangedSignal();

private:
    void setReport(const std::optional<ClaudeUsage::Report>& report);
    void peeks(const std::optional<ClaudeUsage::Report>& before, const ClaudeUsage::Report& now);
    QCoro::Task<void> runFetch(quint64 generation);
    void failedFetch();

    VetraStore& store_;
    TileContext& ctx_;
    Paths paths_;
    QString usageBase_;
    std::unique_ptr<HTTPClient> http_;
    std::optional<ClaudeUsage::Report> report_;
    std::optional<ClaudeUsage::Report> latest_;
    QString planChoice_;
    bool exactOn_ = false;
    std::optional<QString> exactProblem_;
    std::optional<double> exactAt_;
    std::shared_ptr<UsageEngine> engine_;
    std::optional<double> warnedWindow_;
    bool seenFirst_ = false;
    std::optional<QString> token_;
    bool fetching_ = false;
    quint64 exactGeneration_ = 0;
    int failures_ = 0;
    std::optional<double> nextTry_;
    int lineChanged_ = 0;
    std::optional<QString> lineProblem_;
};

} // namespace vetra
