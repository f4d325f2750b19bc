#include "VetraNative/Mail/Views/MailTile.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Mail/MailService.h"
#include "VetraNative/Mail/Views/MailBody.h"

#include <QPointer>

namespace vetra {

MailTile::MailTile(MailService& mail, TileContext& ctx, ConnectFn connect)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("mail")).value_or(TileSpec{})), mail_(mail), ctx_(ctx),
      connect_(std::move(connect)) {}

ShellRequests* MailTile::shell() const { return ctx_.shell; }

std::shared_ptr<Tile> MailTile::make(MailService& mail, TileContext& ctx, Connections& hub) {
    auto tile = std::make_shared<MailTile>(mail, ctx, [h = &hub] {
        return h->connectGoogle(
            [](const QString& url) { return ConnectionsHub::browser() ? ConnectionsHub::browser()(url) : false; });
    });
    MailTile* self = tile.get();
    tile->refreshes_ = mail.onRefresh([self](bool show) { self->refresh(show); });
    return tile;
}

QString MailTile::meta() const { return view_ && !view_->demo ? view_->account : QString(); }

QWidget* MailTile::body(TileContext&) { return new MailBody(*this); }

std::optional<MailDashboard> MailTile::dashboard() const {
    if (!view_) return std::nullopt;
    return fromJSON<MailDashboard>(view_->dashboard);
}

void MailTile::setView(std::optional<MailView> view) {
    view_ = std::move(view);
    emit changed();
}

void MailTile::show(std::optional<MailView> view, bool busy) {
    busy_ = busy;
    setView(std::move(view));
}

void MailTile::panelOpened(TileContext&) { opened(); }

QCoro::Task<void> MailTile::opened() {
    // Each wait below can outlast the tile (the panel's tiles go with it): nothing is touched
    // after one unless the tile is still there.
    const QPointer<MailTile> self(this);
    const MailView cached = co_await mail_.cached();
    if (!self) co_return;
    setView(cached);
    if (!firstLoad_ || !view_ || !view_->dashboard.isNull()) co_return;
    if (view_->connection == QStringLiteral("not_connected") || view_->connection == QStringLiteral("needs_client"))
        co_return;
    firstLoad_ = false;
    co_await runTriage(true);
}

QCoro::Task<void> MailTile::runTriage(bool quiet) {
    if (busy_) co_return;
    busy_ = true;
    done_.clear();
    failed_.clear();
    emit changed();
    if (!quiet) ctx_.flash(Mood::working, 1200);
    const QPointer<MailTile> self(this);
    const MailView v = co_await mail_.runTriage();
    if (!self) co_return;
    busy_ = false;
    setView(v);
    if (v.connection == QStringLiteral("needs_client") || v.connection == QStringLiteral("not_connected")) co_return;
    if (v.error) {
        if (!quiet) ctx_.toast(*v.error, 2.6);
        co_return;
    }
    const auto board = fromJSON<MailDashboard>(v.dashboard);
    if (!board || quiet) co_return;
    ctx_.flash(Mood::happy, 1100);
    ctx_.peek(QStringLiteral("Inbox triaged"),
              QString::number(board->now.size()) + QStringLiteral(" need you now"), 2600);
}

void MailTile::refresh(bool show) { refreshed(show); }

QCoro::Task<void> MailTile::refreshed(bool show) {
    const QPointer<MailTile> self(this);
    const MailView cached = co_await mail_.cached();
    if (!self) co_return;
    setView(cached);
    if (show) ctx_.selectTab(spec_.id, true, true, true);
}

void MailTile::resolve(const MailAction& action, bool ok) { resolved(action, ok); }

QCoro::Task<void> MailTile::resolved(MailAction action, bool ok) {
    const QPointer<MailTile> self(this);
    const MailService::Resolution r = co_await mail_.resolve(action.id, ok);
    if (!self) co_return;
    if (view_) {
        JSONObject rows;
        for (auto it = r.actions.begin(); it != r.actions.end(); ++it)
            rows.insert(it.key(), toJSON(it.value()).value_or(JSONValue()));
        view_->actions = rows;
    }
    // A run that failed leaves its proposal on the card for another try, the sentence beside
    // it drawn as a failure; nothing cheers.
    if (!r.ok) {
        done_.remove(action.cardId);
        failed_.insert(action.cardId, r.message);
        emit changed();
        ctx_.toast(r.message, 2.6);
        co_return;
    }
    failed_.remove(action.cardId);
    // A decision that leads to another on the same card (a reply written, now to be saved)
    // leaves the card to the new proposal, its preview on show; the sentence is the toast.
    if (const auto next = r.actions.constFind(action.cardId); next != r.actions.cend() && next->id != action.id)
        done_.remove(action.cardId);
    else
        done_.insert(action.cardId, r.message);
    emit changed();
    ctx_.toast(r.message, 2.6);
    if (ok) ctx_.flash(Mood::happy, 900);
}

void MailTile::connectGmail() {
    if (connecting_) return;
    connecting_ = true;
    emit changed();
    connected();
}

QCoro::Task<void> MailTile::connected() {
    // (Kept apart: GCC mishandles a co_await inside a conditional expression.)
    TestResult result = TestResult::fail(QStringLiteral("Google sign-in is not available here."));
    const QPointer<MailTile> self(this);
    if (connect_) result = co_await connect_();
    if (!self) co_return;
    ctx_.toast(result.ok ? QStringLiteral("Gmail connected as ") + result.message : result.message, 2.6);
    connecting_ = false;
    emit changed();
    if (!result.ok) co_return;
    ctx_.flash(Mood::happy, 1100);
    const MailView cached = co_await mail_.cached();
    if (!self) co_return;
    setView(cached);
    co_await runTriage(true);
}

void MailTile::toggleSection(const QString& key) {
    if (openSections_.contains(key))
        openSections_.remove(key);
    else
        openSections_.insert(key);
    emit changed();
}

} // namespace vetra
