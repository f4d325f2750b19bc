#pragma once

#include "VetraCore/GitHub/GitHubContrib.h"
#include "VetraCore/Support/Subscription.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class Connections;
class HTTPClient;
class TileContext;
class VetraStore;

// Keeps one GitHub user's public contribution calendar for the GitHub card: the name typed,
// the last calendar (kept in the store), whether a fetch runs, the last failure's text. No
// token: the public page is read. Main thread only.
class GitHubService : public QObject {
    Q_OBJECT
public:
    static inline const QString offline = QStringLiteral("Offline");
    static inline const QString notAName = QStringLiteral("That is not a GitHub username.");
    // Asking the third-party contributions service sends it the name: off unless chosen.
    static inline const QString fallbackKey = QStringLiteral("github.fallback");

    struct Deps {
        VetraStore* store = nullptr;
        HTTPClient* http = nullptr;
        std::function<double()> now;
        std::function<bool()> focusMode;
        std::function<void(const QString&, const QString&, double)> peek;
        QString webHost = GitHubContrib::webHost;
        QString fallbackHost = GitHubContrib::fallbackHost;
        // The handle saved in Setup's GitHub row, which the card follows: one handle for the
        // card, Setup and the report. None when the run keeps no connections.
        std::function<std::optional<QString>()> saved;
        // Keeps a handle typed on the card in Setup's row too.
        std::function<void(const QString&)> save;
        // Calls back when Setup's GitHub row changed; the subscription lives as long as the service.
        std::function<Subscription(std::function<void()>)> onSaved;
    };

    explicit GitHubService(Deps deps, QObject* parent = nullptr);
    ~GitHubService() override;
    // What the app's service is made from: the app's store, HTTP client and panel context,
    // and the stand-in GitHub when one is set.
    static Deps forApp(TileContext& ctx, Connections& hub);

    // The handle the card follows: the one saved in Setup, else the one typed on the card.
    std::optional<QString> user() const;
    const std::optional<GitHubCalendar>& calendar() const { return calendar_; }
    // The calendar when it belongs to the current user.
    std::optional<GitHubCalendar> mine() const;
    bool loading() const { return loading_; }
    const std::optional<QString>& problem() const { return problem_; }
    bool fallbackAllowed() const;
    void setFallbackAllowed(bool on);
    double played = -1;

    void start();
    QCoro::Task<> refresh(bool force);
    void refreshSoon(bool force);
    // True when the text held a user name (a fetch has started).
    bool setUser(const QString& raw);

signals:
    void changed();

private:
    void savedChanged();
    void streakPeek(const std::optional<QList<ContribDay>>& before, const QList<ContribDay>& after);
    template <class T> void set(T& field, const T& value);
    Deps deps_;
    std::optional<QString> user_; // typed on the card
    std::optional<QString> saved_; // saved in Setup
    Subscription savedWatch_;
    std::optional<GitHubCalendar> calendar_;
    bool loading_ = false;
    std::optional<QString> problem_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vetra
