#pragma once

#include "Support/LocalHTTP.h"
#include "VetraCore/Music/MusicRules.h"
#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vetra::test {

// The video site's player API as the app's player page sees it, served from 127.0.0.1: a
// scripted `YT.Player` that writes down every call it gets (as requests for "/did/..."),
// answers with the player's events at once, puts the player's own frame (from the site's
// origin, which is not the page's) into the page, and serves that frame. The frame tries
// every way to the page's bridge and says what it found ("/tried?...").
//
// Video ids that script the player: "refuseMe123" is refused with code 150; "noLength123"
// never tells its length. Every other video is "Fake <id>" by "Fake Channel", 215 s long.
class FakeVideoSite {
public:
    LocalHTTP http;
    // Served as "/iframe_api"; empty: 404 (the site cannot be reached).
    QByteArray api = playerApi();
    // Appended to the player API script: the test's own page-side doings.
    QByteArray extra;
    // What the player's frame runs.
    QByteArray frame = frameProbe();
    // What a search on the site finds, whatever was asked.
    QList<Suggestion> results;

    FakeVideoSite() {
        http.answer = [this](const LocalHTTP::Seen& s) -> LocalHTTP::Reply {
            const QByteArray path = s.path.split('?').value(0);
            if (path == "/iframe_api") {
                if (api.isEmpty()) return {404, "", "text/plain"};
                return {200, api + '\n' + extra, "text/javascript"};
            }
            if (path == "/results") return {200, resultsPage(results).toUtf8(), "text/html"};
            if (path == "/embed") return {200, "<!doctype html><html><body><script>" + frame + "</script></body></html>", "text/html"};
            return {204, "", "text/plain"};
        };
    }
    QString origin() const { return http.url(); }
    // The paths of the requests whose path starts with `prefix`, in order.
    QList<QByteArray> seen(const QByteArray& prefix) const {
        QList<QByteArray> out;
        for (const LocalHTTP::Seen& s : http.seen)
            if (s.path.startsWith(prefix)) out.append(s.path);
        return out;
    }

    // The site's results page with these songs in its embedded data.
    static QString resultsPage(const QList<Suggestion>& songs) {
        JSONArray items;
        for (const Suggestion& s : songs) {
            JSONObject video{
                {QStringLiteral("videoId"), s.videoId},
                {QStringLiteral("title"), JSONValue::object({{"runs", JSONValue::array({JSONValue::object({{"text", s.title}})})}})},
                {QStringLiteral("ownerText"), JSONValue::object({{"simpleText", s.channel}})}};
            if (s.seconds) {
                const int t = int(*s.seconds);
                video.insert(QStringLiteral("lengthText"),
                             JSONValue::object({{"simpleText", QStringLiteral("%1:%2").arg(t / 60).arg(t % 60, 2, 10, QLatin1Char('0'))}}));
            }
            items << JSONValue::object({{QStringLiteral("videoRenderer"), JSONValue(video)}});
        }
        const JSONValue data = JSONValue::object({{"contents", JSONValue(items)}});
        return QStringLiteral("<html><script>var ytInitialData = ") + QString::fromUtf8(*data.write()) +
               QStringLiteral(";</script></html>");
    }

    static QByteArray playerApi() {
        return R"JS(
(function () {
  var origin = document.currentScript.src.replace(/\/iframe_api.*$/, '');
  function tell(what) { (new Image()).src = origin + '/did/' + what; }
  window.YT = { Player: function (el, opts) {
    var p = this, ev = opts.events || {}, state = -1, pos = 0, video = '';
    var frame = document.createElement('iframe');
    frame.src = origin + '/embed';
    var spot = document.getElementById(el);
    spot.parentNode.replaceChild(frame, spot);
    tell('made?origin=' + encodeURIComponent(opts.playerVars.origin) + '&controls=' + opts.playerVars.controls);
    function change(s) { state = s; if (ev.onStateChange) ev.onStateChange({data: s, target: p}); }
    function start(id) {
      video = id;
      if (id === 'refuseMe123') { if (ev.onError) ev.onError({data: 150, target: p}); return false; }
      return true;
    }
    p.loadVideoById = function (id, at) { tell('load?id=' + id + '&start=' + (at === undefined ? 'none' : at)); pos = at || 0; if (start(id)) change(1); };
    p.cueVideoById = function (id) { tell('cue?id=' + id); pos = 0; if (start(id)) change(5); };
    p.playVideo = function () { tell('play'); change(1); };
    p.pauseVideo = function () { tell('pause'); change(2); };
    p.seekTo = function (s, ahead) { tell('seek?s=' + s + '&ahead=' + ahead); pos = s; };
    p.setVolume = function (v) { tell('volume?v=' + v); };
    p.mute = function () { tell('mute'); };
    p.unMute = function () { tell('unmute'); };
    p.getCurrentTime = function () { return pos; };
    p.getDuration = function () { return video === 'noLength123' || video === '' ? 0 : 215; };
    p.getVideoData = function () { return {title: video ? 'Fake ' + video : '', author: video ? 'Fake Channel' : ''}; };
    setTimeout(function () { if (ev.onReady) ev.onReady({target: p}); }, 0);
  } };
  setTimeout(function () { window.onYouTubeIframeAPIReady(); }, 0);
})();
)JS";
    }

    // Every way a frame of another origin might reach the page's bridge, each posting an
    // error with code 4242; then what each way met.
    static QByteArray frameProbe() {
        return R"JS(
(function () {
  var met = [];
  function attempt(name, f) { try { met.push(name + ':' + f()); } catch (e) { met.push(name + ':' + e.name); } }
  var m = JSON.stringify({type: 'error', code: 4242});
  attempt('transport', function () { return typeof qt; });
  attempt('parentqt', function () { return typeof window.parent.qt; });
  attempt('parentdoc', function () { window.parent.document.dispatchEvent(new CustomEvent('vetra-post', {detail: m})); return 'sent'; });
  attempt('topdoc', function () { window.top.document.dispatchEvent(new CustomEvent('vetra-post', {detail: m})); return 'sent'; });
  attempt('ownevent', function () { document.dispatchEvent(new CustomEvent('vetra-post', {detail: m})); return 'sent'; });
  attempt('postmessage', function () { window.parent.postMessage(m, '*'); return 'sent'; });
  attempt('parentvetra', function () { window.parent.vetra.play(); return 'called'; });
  setTimeout(function () { (new Image()).src = location.origin + '/tried?' + encodeURIComponent(met.join(',')); }, 300);
})();
)JS";
    }
};

} // namespace vetra::test
