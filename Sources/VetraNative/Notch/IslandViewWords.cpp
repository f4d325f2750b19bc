// What a wing item says about itself: the words of an icon peek in the chip and of the
// bubble's label.
#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Mascot/PlainPet.h"

namespace vetra {

std::optional<IslandView::PeekLine> IslandView::iconLine(const WingIcon& icon) const {
    PeekLine line;
    line.lines = 1;
    line.yes = QStringLiteral("Approve");
    line.no = QStringLiteral("Deny");
    line.icon = icon;
    line.tone = NoticeGlow::Tone::info();
    line.color = QStringLiteral("#6D9EF0");
    const std::optional<LiveLine>& live = live_.line();
    switch (icon.kind) {
    case WingIcon::Kind::live: {
        if (!live) return std::nullopt;
        std::tie(line.title, line.sub) = WingIcons::liveWords(live->kind, live->text, live->title);
        switch (live->kind) {
        case IslandLive::Kind::ringing:
            line.symbol = QStringLiteral("bell");
            break;
        case IslandLive::Kind::call:
            if (live->icon && !live->icon->isNull()) {
                line.image = *live->icon;
            } else {
                line.symbol = QStringLiteral("phone.fill");
            }
            break;
        case IslandLive::Kind::meeting:
            line.app = AppRef::calendar;
            break;
        case IslandLive::Kind::stopwatch:
            line.symbol = QStringLiteral("stopwatch");
            break;
        default:
            line.symbol = QStringLiteral("timer");
            break;
        }
        return line;
    }
    case WingIcon::Kind::music: {
        const std::optional<MusicCard> card = demo_ || !nowPlaying ? std::nullopt : nowPlaying();
        line.title = card && !card->title.isEmpty() ? card->title : QStringLiteral("Music");
        line.sub = card && !card->artist.isEmpty() ? card->artist
                   : musicOn_                       ? QStringLiteral("Playing")
                                                    : QStringLiteral("Paused");
        line.symbol = QStringLiteral("music.note");
        return line;
    }
    case WingIcon::Kind::agent:
        for (const LiveSession& session : faces_.sessions()) {
            if (session.id != icon.agentId) continue;
            std::tie(line.title, line.sub) = WingIcons::agentWords(session, Clock::now());
            line.color = session.color;
            line.tone = session.activity == LiveActivity::waiting ? NoticeGlow::Tone::needsYou()
                                                                  : NoticeGlow::Tone::info();
            if (const auto lead = PlainPet::plainLead(rawValue(session.agent))) line.image = *lead;
            return line;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vetra
