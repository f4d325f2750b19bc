#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

class AppSettings;

// One release's notes as the what's-new card lists them. JSON members "build", "version",
// "title" and "items", all required.
struct WhatsNew {
    QString version;
    QString title;
    QStringList items;
    qint64 build = 0; // the build the note belongs to
    bool operator==(const WhatsNew&) const = default;

    // The notes shipped with the app, newest first as written; decoded once, empty when the
    // text does not decode.
    static const QList<WhatsNew>& bundled();
    // Notes from a JSON array of note objects; empty when any of it does not fit.
    static QList<WhatsNew> decode(const QByteArray& json);
};

template <> struct JSONCodec<WhatsNew> {
    static JSONValue encode(const WhatsNew& note);
    static std::optional<WhatsNew> decode(const JSONValue& value);
};

// How the app updates itself. The choice has no store key: it is the updater's two
// switches read back, and setting it also records that the question was answered.
enum class UpdateChoice { automatic, ask, off };
inline constexpr UpdateChoice allUpdateChoices[] = {UpdateChoice::automatic, UpdateChoice::ask, UpdateChoice::off};
QString rawValue(UpdateChoice choice);
std::optional<UpdateChoice> parseUpdateChoice(const QString& raw);
namespace UpdateChoices {
bool checks(UpdateChoice choice);
bool downloads(UpdateChoice choice);
// No checks means off whatever downloads says.
UpdateChoice fromSwitches(bool checks, bool downloads);
} // namespace UpdateChoices

// The rules behind the first-launch cards: which are due and in which order, which release
// notes show and which build is recorded as seen, and the gate for background update checks.
namespace FirstRun {

enum class Card { tour, whatsNew, updates };

bool showTour(bool onboardedThisLaunch, bool tourSeen);

struct Notes {
    QList<WhatsNew> show;
    qint64 record = 0; // the build to store back as seen; it never goes down
    bool operator==(const Notes&) const = default;
};
Notes whatsNew(qint64 current, std::optional<qint64> lastSeen, bool onboardedBefore, const QList<WhatsNew>& notes);

// The tour wins over the release notes; the update question always comes last.
QList<Card> cards(bool tour, bool whatsNew, bool askUpdates);

// Only a background check waits for the update question's answer.
bool mayCheck(bool background, bool answered);

// What one launch shows, in order, and the notes for the what's-new card.
struct Launch {
    QList<Card> queue;
    QList<WhatsNew> notes;
};
// The launch decision over the store: reads "firstRunSeen", "tourSeen", "whatsNewBuild" and
// "updatesAsked", and stores the build it decided for as "whatsNewBuild" (the notes count as
// seen before they show). `onboardedBefore` is "firstRunSeen" as it stood before the welcome
// ran; `build` the running build, 0 when unknown. `welcomeHandedOff`: this launch came from
// the welcome's finale, which hands over to the notch a moment before it stores
// "firstRunSeen", so the welcome counts as completed even while the key still reads false.
Launch launch(const AppSettings& settings, qint64 build, bool onboardedBefore, bool welcomeHandedOff,
              bool updaterAvailable, const QList<WhatsNew>& notes);

} // namespace FirstRun

// The one-time reset of the desktop permissions after an update that changed how they are
// kept: first matching rule of done, a development launch, an unsigned copy, an earlier
// install.
namespace PermissionReset {
enum class Decision { nothing, markDone, reset };
Decision decide(bool done, bool devLaunch, bool pindleSigned, bool installedBefore);
} // namespace PermissionReset

// Why a notice cannot be seen on the notch, first match; none when it can.
namespace NoticeSight {
std::optional<QString> hidden(bool asleep, bool tucked, bool offDesktop);
} // namespace NoticeSight

} // namespace vetra
