#pragma once

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Mail/Dashboard.h"
#include "VetraCore/Mail/MailView.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Support/Subscription.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class Connections;
class MailService;
class ShellRequests;
class TileContext;

// The panel's Mail tile: the last mail view of the mail service, whether a triage or a Google
// sign-in it started is running, which inbox groups are open, and how each card's proposal
// ended. Main thread only; its waits on the service resume there. `changed` tells the body.
class MailTile : public QObject, public Tile {
    Q_OBJECT
public:
    // Signs in to Google, opening the consent page in the browser; the hub's result.
    using ConnectFn = std::function<QCoro::Task<TestResult>()>;

    // `mail` and `ctx` outlive the tile.
    MailTile(MailService& mail, TileContext& ctx, ConnectFn connect);
    // The app's tile over `mail`, signing in through the run's connections hub `hub` (which outlives it); it shows the
    // service's data anew whenever the service tells it has changed, while the tile lives.
    static std::shared_ptr<Tile> make(MailService& mail, TileContext& ctx, Connections& hub);
    MailService& service() const { return mail_; }
    // Where the tile's setup buttons ask for Setup: the panel context's.
    ShellRequests* shell() const;

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;

    QCoro::Task<void> runTriage(bool quiet);
    void refresh(bool show);
    void resolve(const MailAction& action, bool ok);
    void connectGmail();
    void toggleSection(const QString& key);

    const std::optional<MailView>& view() const { return view_; }
    std::optional<MailDashboard> dashboard() const;
    bool busy() const { return busy_; }
    bool connecting() const { return connecting_; }
    const QSet<QString>& openSections() const { return openSections_; }
    const QMap<QString, QString>& done() const { return done_; }
    // The sentence of each card whose last approval failed; its proposal waits on the card.
    const QMap<QString, QString>& failed() const { return failed_; }
    bool firstLoad() const { return firstLoad_; }
    // For still pictures: shows a given view without asking the service.
    void show(std::optional<MailView> view, bool busy = false);

signals:
    void changed();

private:
    QCoro::Task<void> opened();
    QCoro::Task<void> refreshed(bool show);
    QCoro::Task<void> resolved(MailAction action, bool ok);
    QCoro::Task<void> connected();
    void setView(std::optional<MailView> view);

    TileSpec spec_;
    MailService& mail_;
    TileContext& ctx_;
    ConnectFn connect_;
    std::optional<MailView> view_;
    bool busy_ = false;
    bool connecting_ = false;
    QSet<QString> openSections_{QStringLiteral("now"), QStringLiteral("today")};
    QMap<QString, QString> done_;
    QMap<QString, QString> failed_;
    bool firstLoad_ = true;
    Subscription refreshes_;
};

} // namespace vetra
