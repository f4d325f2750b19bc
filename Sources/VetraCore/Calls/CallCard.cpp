#include "VetraCore/Calls/CallCard.h"

#include <QStringList>

namespace vetra {

CallCard CallCard::make(const CallState& state, double now, bool trusted, bool pillAway) {
    CallCard c;
    if (trusted) {
        c.mute = state.app.mute;
        c.leave = state.app.leave;
    }
    QStringList parts;
    parts << (state.mic      ? QStringLiteral("Mic on")
              : state.camera ? QStringLiteral("Camera on")
                             : QStringLiteral("On a call"));
    const QString minutes = Calls::text(state, now);
    if (minutes != QLatin1String("Call")) parts << minutes;
    c.sub = parts.join(QStringLiteral(" \u00B7 "));
    if (state.app.kind == CallApp::Kind::app)
        c.title = state.app.name + QStringLiteral(" call");
    else if (state.app.site)
        c.title = state.app.site->name + QStringLiteral(" in ") + state.app.name;
    else
        c.title = QStringLiteral("Call in ") + state.app.name;
    c.yes = c.mute ? QStringLiteral("Mute") : QStringLiteral("Show");
    c.no = c.leave ? QStringLiteral("Leave") : QStringLiteral("Later");
    c.offersHide = !pillAway;
    return c;
}

} // namespace vetra
