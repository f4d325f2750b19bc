#include "VetraCore/Calls/CallModel.h"

#include "VetraCore/Support/EnumQText.h"

#include <algorithm>
#include <cmath>
#include <QSet>

namespace vetra {

namespace {
constexpr quint32 kXK_a = 0x61, kXK_h = 0x68, kXK_m = 0x6d, kXK_q = 0x71, kXK_space = 0x20;
using M = CallShortcut::Modifier;
} // namespace

const CallShortcut CallShortcut::altA{kXK_a, M::alt, QStringLiteral("Alt+A")};
const CallShortcut CallShortcut::altQ{kXK_q, M::alt, QStringLiteral("Alt+Q")};
const CallShortcut CallShortcut::ctrlM{kXK_m, M::ctrl, QStringLiteral("Ctrl+M")};
const CallShortcut CallShortcut::ctrlShiftM{kXK_m, M::ctrl | M::shift, QStringLiteral("Ctrl+Shift+M")};
const CallShortcut CallShortcut::ctrlShiftH{kXK_h, M::ctrl | M::shift, QStringLiteral("Ctrl+Shift+H")};
const CallShortcut CallShortcut::ctrlShiftSpace{kXK_space, M::ctrl | M::shift,
                                                QStringLiteral("Ctrl+Shift+Space")};

const CallSite CallSite::meet{QStringLiteral("Meet"), std::nullopt};

std::optional<CallSite> CallSite::named(const QString& title) {
    struct Row {
        const char* pattern;
        const char* name;
        const char* app;
    };
    static const Row rows[] = {
        {"meet.google.com", "Meet", nullptr},
        {"meet - ", "Meet", nullptr},
        {"meet \u2013 ", "Meet", nullptr},
        {"google meet", "Meet", nullptr},
        {"zoom meeting", "Zoom", "zoom"},
        {"app.zoom.us", "Zoom", "zoom"},
        {"zoom.us/wc", "Zoom", "zoom"},
        {"microsoft teams", "Teams", "teams-for-linux"},
        {"teams.microsoft.com", "Teams", "teams-for-linux"},
        {"teams.live.com", "Teams", "teams-for-linux"},
        {"huddle", "Slack", "slack"},
        {"discord", "Discord", "discord"},
        {"webex", "Webex", "webex"},
        {"whereby", "Whereby", nullptr},
        {"around.co", "Around", nullptr},
        {"| around", "Around", nullptr},
        {"jitsi", "Jitsi", nullptr},
        {"meet.jit.si", "Jitsi", nullptr},
        {"app.gather.town", "Gather", nullptr},
        {"| gather", "Gather", nullptr},
    };
    const QString lowered = title.toLower();
    for (const Row& r : rows) {
        if (lowered.contains(QString::fromUtf8(r.pattern)))
            return CallSite{QString::fromUtf8(r.name),
                            r.app ? std::optional<QString>(QString::fromUtf8(r.app)) : std::nullopt};
    }
    return std::nullopt;
}

namespace {
constexpr EnumRow<CallApp::Kind> kAppKinds[] = {{CallApp::Kind::app, "app"}, {CallApp::Kind::browser, "browser"}};
} // namespace

QString rawValue(CallApp::Kind kind) { return rawText(kAppKinds, kind); }
std::optional<CallApp::Kind> parseCallAppKind(const QString& raw) { return parseText(kAppKinds, raw); }

std::optional<double> CallTracker::observe(const std::optional<CallApp>& app, bool mic, bool camera,
                                           double now) {
    if (app) {
        lostAt_.reset();
        if (state_ && state_->app.bundleId == app->bundleId) {
            state_->app = *app;
            state_->mic = mic;
            state_->camera = camera;
            pending_.reset();
            return std::nullopt;
        }
        // A clock set back since the app was first seen restarts the settle from now, so it
        // is never longer than its 3 s.
        const double seen = pending_ && pending_->first == app->bundleId ? pending_->second : now;
        const double start = std::min(seen, now);
        pending_ = std::pair{app->bundleId, start};
        if (now - start < settleMs) return settleMs - (now - start);
        state_ = CallState{*app, mic, camera, start};
        pending_.reset();
        return std::nullopt;
    }
    pending_.reset();
    if (!state_) return std::nullopt;
    // A clock set back since the loss (a correction after a wake, a date set by hand) counts
    // the hold from now: an ended call stays at most 5 s more, never for the hours taken back.
    const double lost = std::min(lostAt_.value_or(now), now);
    lostAt_ = lost;
    if (now - lost < holdMs) return holdMs - (now - lost);
    state_.reset();
    lostAt_.reset();
    return std::nullopt;
}

namespace Calls {

namespace {
CallApp callApp(const char* id, const char* name, std::optional<CallShortcut> mute,
                std::optional<CallShortcut> leave) {
    return {
        QString::fromLatin1(id), QString::fromLatin1(name), CallApp::Kind::app, mute, leave, std::nullopt};
}
CallApp browserApp(const char* id, const char* name) {
    return {QString::fromLatin1(id), QString::fromLatin1(name), CallApp::Kind::browser, {}, {}, {}};
}

const KnownApp* find(const QList<KnownApp>& table, const QString& id) {
    for (const KnownApp& k : table)
        if (k.ids.contains(id)) return &k;
    return nullptr;
}
} // namespace

const QList<KnownApp>& apps() {
    static const QList<KnownApp> table = {
        {callApp("zoom", "Zoom", CallShortcut::altA, CallShortcut::altQ),
         {"zoom", "us.zoom.zoom", "zoomlauncher", "zoom.real", "zoom-client"}},
        {callApp("teams-for-linux", "Teams", CallShortcut::ctrlShiftM, CallShortcut::ctrlShiftH),
         {"teams-for-linux", "com.github.ismaelmartinez.teams_for_linux"}},
        {callApp("teams", "Teams", CallShortcut::ctrlShiftM, CallShortcut::ctrlShiftH),
         {"teams", "teams-insiders", "microsoft teams - preview"}},
        {callApp("slack", "Slack", CallShortcut::ctrlShiftSpace, std::nullopt), {"slack", "com.slack.slack"}},
        {callApp("discord", "Discord", CallShortcut::ctrlShiftM, std::nullopt),
         {"discord", "com.discordapp.discord", "discordcanary", "discordptb", "vesktop",
          "dev.vencord.vesktop"}},
        {callApp("webex", "Webex", CallShortcut::ctrlM, std::nullopt),
         {"webex", "ciscocollabhost", "com.cisco.webex"}},
    };
    return table;
}

const QList<KnownApp>& browsers() {
    static const QList<KnownApp> table = {
        {browserApp("google-chrome", "Chrome"),
         {"google-chrome", "google-chrome-stable", "google-chrome-beta", "google-chrome-unstable", "chrome",
          "com.google.chrome"}},
        {browserApp("chromium", "Chromium"), {"chromium", "chromium-browser", "org.chromium.chromium"}},
        {browserApp("brave-browser", "Brave"), {"brave-browser", "brave", "com.brave.browser"}},
        {browserApp("microsoft-edge", "Edge"),
         {"microsoft-edge", "microsoft-edge-stable", "msedge", "com.microsoft.edge"}},
        {browserApp("firefox", "Firefox"), {"firefox", "firefox-esr", "firefox-bin", "org.mozilla.firefox"}},
        {browserApp("opera", "Opera"), {"opera", "com.opera.opera"}},
        {browserApp("vivaldi", "Vivaldi"),
         {"vivaldi", "vivaldi-stable", "vivaldi-bin", "com.vivaldi.vivaldi"}},
        {browserApp("zen", "Zen"), {"zen", "zen-browser", "zen-bin", "app.zen_browser.zen"}},
    };
    return table;
}

QString owner(const QString& id) {
    QString s = id.trimmed().toLower();
    if (s.endsWith(QLatin1String(".desktop"))) s.chop(8);
    for (const char* cut : {".helper", ".electron-helper"}) {
        const qsizetype at = s.indexOf(QLatin1String(cut));
        if (at >= 0) return s.left(at);
    }
    return s;
}

std::optional<CallApp> app(const QString& id) {
    const QString key = owner(id);
    if (key.isEmpty()) return std::nullopt;
    if (const KnownApp* k = find(apps(), key)) return k->app;
    if (const KnownApp* k = find(browsers(), key)) return k->app;
    return std::nullopt;
}

std::optional<CallApp> detect(const QStringList& mic, bool camera, const std::optional<QString>& frontmost,
                              const QStringList& running, const QHash<QString, QStringList>& titles,
                              bool browsers, const std::optional<CallApp>& current) {
    const std::optional<CallApp> front = frontmost ? app(*frontmost) : std::nullopt;
    const QString ownerId = front ? front->bundleId : (frontmost ? owner(*frontmost) : QString());
    QList<CallApp> heard;
    for (const QString& id : mic)
        if (auto a = app(id)) heard.append(*a);

    const auto pick = [&](const QList<CallApp>& list) -> std::optional<CallApp> {
        if (list.isEmpty()) return std::nullopt;
        for (const CallApp& a : list)
            if (frontmost && a.bundleId == ownerId) return a;
        return list.first();
    };

    QList<CallApp> callApps;
    for (const CallApp& a : heard)
        if (a.kind == CallApp::Kind::app) callApps.append(a);
    if (auto a = pick(callApps)) return a;

    if (browsers) {
        QList<CallApp> candidates;
        for (const CallApp& b : heard) {
            if (b.kind != CallApp::Kind::browser) continue;
            if (current && current->bundleId == b.bundleId) {
                candidates.append(*current);
                continue;
            }
            std::optional<CallSite> site;
            for (const QString& t : titles.value(b.bundleId)) {
                if ((site = CallSite::named(t))) break;
            }
            if (site) {
                CallApp withSite = b;
                withSite.site = site;
                candidates.append(withSite);
            } else if (camera) {
                candidates.append(b);
            }
        }
        if (auto a = pick(candidates)) return a;
    }

    if (camera) {
        QSet<QString> runningApps;
        for (const QString& id : running)
            if (auto a = app(id)) runningApps.insert(a->bundleId);
        QList<CallApp> found;
        for (const KnownApp& k : apps())
            if (runningApps.contains(k.app.bundleId)) found.append(k.app);
        if (auto a = pick(found)) return a;
    }
    return std::nullopt;
}

QStringList browsersHolding(const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
        const auto a = app(id);
        if (a && a->kind == CallApp::Kind::browser && !out.contains(a->bundleId)) out.append(a->bundleId);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString text(const CallState& state, double now) {
    const auto minutes = static_cast<qint64>(std::floor(std::max(now - state.since, 0.0) / 60000));
    return minutes < 1 ? QStringLiteral("Call") : QString::number(minutes) + QStringLiteral(" min");
}

double nextChange(const CallState& state, double now) {
    return 60000 - std::fmod(std::max(now - state.since, 0.0), 60000) + 2;
}

} // namespace Calls

} // namespace vetra
