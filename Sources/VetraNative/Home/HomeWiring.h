#pragma once

#include "VetraCore/Support/Subscription.h"

#include <QObject>
#include <QSet>

namespace vetra {

class Connections;
class HomeCardModel;
class HomeService;
class TileContext;
class Visibility;
struct Proposal;

// The run's home in the app: the card's toasts and flash in the panel's context, every new
// proposal asked on the notch (hold to approve, or deny; one made while the panel is open
// asks when it closes, if still pending) and taken back once it is settled
// anywhere (the tile, the assistant, an expiry, a rebuild), the capability report's read of
// the demo home, and the connections hub's change and the wake rebuilding and reconnecting the
// hub. Built over the run's service and card, which outlive it; `visibility` may be null (no
// wake). Main thread only.
class HomeWiring : public QObject {
    Q_OBJECT
public:
    // `hub`, the run's connections hub whose Home Assistant changes rebuild the home, may be
    // null (no such rebuild).
    HomeWiring(HomeService& home, HomeCardModel& card, TileContext& ctx, Visibility* visibility,
               Connections* hub = nullptr);
    ~HomeWiring() override;

    void start();
    // The notch ask of a home proposal; gone once it is settled.
    void askOnNotch(const Proposal& proposal);

private:
    void retractSettled();
    // Asks again for the proposals the notch did not take (the panel was open).
    void askWaiting();

    HomeService& home_;
    HomeCardModel& card_;
    TileContext& ctx_;
    Visibility* visibility_;
    // The notch asks raised for proposals, by proposal id.
    QSet<QString> raised_;
    // Proposals still pending whose ask the notch did not take, by proposal id.
    QSet<QString> waiting_;
    Connections* connections_ = nullptr;
    Subscription hub_;
    Subscription wake_;
};

} // namespace vetra
