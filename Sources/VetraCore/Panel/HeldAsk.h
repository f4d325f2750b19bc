#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vetra {

class TileContext;

// The one way a feature asks the person before it changes something on their behalf: a card
// on the notch whose yes needs press-and-hold. A "no", a card that goes away unanswered, a
// notch that cannot show it (none installed) and the time-out all read as no. The card is
// urgent, so it shows over an open panel too (the assistant is often asked from there).
namespace HeldAsk {
struct Card {
    QString title;
    QString sub;
    QString yes;
    QString no;
    double seconds = 20;
    QString idPrefix; // the card's id is this plus a fresh unique part
};
QCoro::Task<bool> ask(TileContext* ctx, Card card);
} // namespace HeldAsk

namespace heldaskdetail {
// One open ask; the first answer wins.
class AskWait : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool yes = false;
    void decide(bool answer) {
        if (done) return;
        done = true;
        yes = answer;
        emit decided();
    }
signals:
    void decided();
};
} // namespace heldaskdetail

} // namespace vetra
