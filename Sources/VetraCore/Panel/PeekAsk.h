#pragma once

#include "VetraCore/Panel/TileGlyph.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>
#include <utility>

class QImage;

namespace vetra {

namespace NoticeGlow {
// The glow around the pill while a notice, peek or ask card shows. A clock tone carries
// the live-line kind it belongs to ("ringing", "timer", ...) as that kind's raw value.
struct Tone {
    enum class Kind { clock, needsYou, done, info };

    Kind kind = Kind::info;
    QString liveKind;

    static Tone clock(const QString& liveKind) { return {Kind::clock, liveKind}; }
    static Tone needsYou() { return {Kind::needsYou, {}}; }
    static Tone done() { return {Kind::done, {}}; }
    static Tone info() { return {Kind::info, {}}; }

    bool operator==(const Tone&) const = default;
};
} // namespace NoticeGlow

// One ask card handed to the notch: a question with two buttons. An empty std::function
// stands for an absent optional action.
struct PeekAsk {
    QString title;
    QString titleEnd; // the title's last words, kept whole when the card shortens it (optional)
    QString sub;
    // What the card asks to run ends its text: a sub too long for the card keeps its end, so
    // what follows a padding is seen before answering.
    bool subKeepsEnd = false;
    double ms = 0; // how long the card shows
    QString yes;   // first button
    QString no;    // second button
    std::function<void()> approve;
    std::function<void()> deny;
    bool urgent = false;         // taken even while the panel is open
    QString id;                  // identity, also for taking the card back
    std::function<void()> other; // a click on the card (optional)
    std::optional<AppRef> app;
    bool hold = false; // the first button needs press-and-hold
    NoticeGlow::Tone tone;
    std::function<void()> dropped; // the card went without a choice (optional)
    std::optional<std::pair<QString, std::function<void()>>> more;
    QString color;                       // "#RRGGBB"
    std::shared_ptr<const QImage> image; // the card's lead picture (optional)
    bool escapable = false;              // Escape runs `other`
    std::function<void()> shown;         // the card is on the pill now, not just queued (optional)
    // The card must be seen: while another card waits for its answer this one waits its turn
    // behind it instead of replacing it (its `ms` counting from when it was handed over).
    bool waits = false;
    // The card stood on the pill for its whole `ms` (or `seenMs`, when that is shorter), or was
    // answered there (optional). A card replaced, dropped or taken back before that is not
    // seen. A seen card that still stands gives way to a card waiting its turn.
    std::function<void()> seen;
    double seenMs = 0;
};

} // namespace vetra
