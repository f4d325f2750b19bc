#include "VetraCore/Notch/FirstRun.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/EnumQText.h"

#include <algorithm>

namespace vetra {

namespace {

// The release notes shipped with the app, in the order they were written.
constexpr char kBundledNotes[] = R"json([
  {"build": 5, "version": "0.2.3", "title": "A neater pill", "items": [
    "Choose how wide the pill is in Setup, Pill and music. A second live thing pops out as a bubble beside it.",
    "Searching World clocks and Weather finds real cities, Bangalore and San Francisco included.",
    "Working agents sit focused at their laptops, and Bots can be turned off in Setup."]},
  {"build": 4, "version": "0.2.2", "title": "Limits that keep up", "items": [
    "Claude's limits on the pill now update live.",
    "Your permissions now stay through every update. This once, Pindle asks for them again.",
    "Several Codex sessions at once now all show, and agent notices stay on the pill."]},
  {"build": 2, "version": "0.2.0", "title": "Pindle keeps out of the way", "items": [
    "The pill slides up out of sight over a full-screen video, game or slideshow. Point at the top of the screen to bring it back.",
    "Meeting mode hides the pill and its peeks, from the menu or its shortcut in Setup, Shortcuts.",
    "Choose which side the agents and the music bars sit on, in Setup, Pill and music."]}
])json";

constexpr EnumRow<UpdateChoice> kUpdateChoices[] = {
    {UpdateChoice::automatic, "automatic"}, {UpdateChoice::ask, "ask"}, {UpdateChoice::off, "off"}};

} // namespace

JSONValue JSONCodec<WhatsNew>::encode(const WhatsNew& note) {
    return JSONObjectBuilder()
        .set("build", note.build)
        .set("version", note.version)
        .set("title", note.title)
        .set("items", note.items)
        .build();
}

std::optional<WhatsNew> JSONCodec<WhatsNew>::decode(const JSONValue& value) {
    JSONFields in(value);
    WhatsNew note;
    in.required("build", note.build);
    in.required("version", note.version);
    in.required("title", note.title);
    in.required("items", note.items);
    if (!in.ok()) return std::nullopt;
    return note;
}

QList<WhatsNew> WhatsNew::decode(const QByteArray& json) {
    const std::optional<JSONValue> value = JSONValue::parse(json);
    if (!value) return {};
    return fromJSON<QList<WhatsNew>>(*value).value_or(QList<WhatsNew>());
}

const QList<WhatsNew>& WhatsNew::bundled() {
    static const QList<WhatsNew> notes = decode(QByteArray(kBundledNotes));
    return notes;
}

QString rawValue(UpdateChoice choice) { return rawText(kUpdateChoices, choice); }
std::optional<UpdateChoice> parseUpdateChoice(const QString& raw) { return parseText(kUpdateChoices, raw); }

namespace UpdateChoices {
bool checks(UpdateChoice choice) { return choice != UpdateChoice::off; }
bool downloads(UpdateChoice choice) { return choice == UpdateChoice::automatic; }
UpdateChoice fromSwitches(bool checks, bool downloads) {
    if (!checks) return UpdateChoice::off;
    return downloads ? UpdateChoice::automatic : UpdateChoice::ask;
}
} // namespace UpdateChoices

namespace FirstRun {

bool showTour(bool onboardedThisLaunch, bool tourSeen) { return onboardedThisLaunch && !tourSeen; }

Notes whatsNew(qint64 current, std::optional<qint64> lastSeen, bool onboardedBefore, const QList<WhatsNew>& notes) {
    if (current <= 0) return {{}, lastSeen.value_or(0)};
    if (!lastSeen) {
        // A fresh install has nothing to catch up on; an app used before notes were recorded
        // catches up on this build's note only.
        if (!onboardedBefore) return {{}, current};
        lastSeen = current - 1;
    }
    if (*lastSeen >= current) return {{}, *lastSeen};
    QList<WhatsNew> show;
    for (const WhatsNew& note : notes)
        if (note.build > *lastSeen && note.build <= current) show.append(note);
    std::stable_sort(show.begin(), show.end(), [](const WhatsNew& a, const WhatsNew& b) { return a.build > b.build; });
    if (show.size() > 2) show.resize(2);
    return {show, current};
}

QList<Card> cards(bool tour, bool whatsNew, bool askUpdates) {
    QList<Card> out;
    if (tour)
        out.append(Card::tour);
    else if (whatsNew)
        out.append(Card::whatsNew);
    if (askUpdates) out.append(Card::updates);
    return out;
}

bool mayCheck(bool background, bool answered) { return !background || answered; }

namespace {
// Every start decides again and nearly always for the build it recorded last time: storing
// that once more would rewrite and sync the whole store file at each start, just after the
// pill's first frame, for nothing.
void recordBuild(const AppSettings& settings, qint64 build) {
    if (settings.whatsNewBuild() != build) settings.setWhatsNewBuild(build);
}
} // namespace

Launch launch(const AppSettings& settings, qint64 build, bool onboardedBefore, bool welcomeHandedOff,
              bool updaterAvailable, const QList<WhatsNew>& notes) {
    bool tourDue = false;
    QList<WhatsNew> show;
    const bool welcomed = settings.firstRunSeen() || welcomeHandedOff;
    if (!onboardedBefore && showTour(welcomed, settings.tourSeen())) {
        // The installed build's notes never follow its own tour.
        recordBuild(settings, build);
        tourDue = true;
    } else {
        const Notes picked = whatsNew(build, settings.whatsNewBuild(), onboardedBefore, notes);
        recordBuild(settings, picked.record);
        show = picked.show;
    }
    const bool askUpdates = updaterAvailable && !settings.updatesAsked();
    return {cards(tourDue, !show.isEmpty(), askUpdates), show};
}

} // namespace FirstRun

namespace PermissionReset {
Decision decide(bool done, bool devLaunch, bool pindleSigned, bool installedBefore) {
    if (done || devLaunch || !pindleSigned) return Decision::nothing;
    return installedBefore ? Decision::reset : Decision::markDone;
}
} // namespace PermissionReset

namespace NoticeSight {
std::optional<QString> hidden(bool asleep, bool tucked, bool offDesktop) {
    if (asleep) return QStringLiteral("the screens are asleep");
    if (tucked) return QStringLiteral("the pill is out of the way");
    if (offDesktop) return QStringLiteral("the pill is off this desktop");
    return std::nullopt;
}
} // namespace NoticeSight

} // namespace vetra
