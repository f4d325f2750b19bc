#include "VetraWebPlayer/PlayerWebPage.h"

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Env.h"

#include <QEvent>
#include <QFile>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace vetra {

namespace {

// The page's messages reach the bridge through a DOM event on the page's own document: the
// bridge's world listens there, and a frame of another origin cannot touch that document.
// Messages posted before the channel is up wait (a few of them) and go once it is.
constexpr const char* kBridgeScript = R"JS(
(function () {
  var queue = [], bridge = null;
  document.addEventListener('vetra-post', function (e) {
    if (typeof e.detail !== 'string') return;
    if (bridge) bridge.post(e.detail);
    else if (queue.length < 64) queue.push(e.detail);
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.vetra;
    for (var i = 0; i < queue.length; i++) bridge.post(queue[i]);
    queue = [];
  });
})();
)JS";

// The document; %API% is the player API's address as a JSON string literal.
constexpr const char* kDocument = R"HTML(<!doctype html>
<html><head><meta charset="utf-8">
<meta name="referrer" content="strict-origin-when-cross-origin">
<style>html,body{margin:0;width:100%;height:100%;background:#000;overflow:hidden}
iframe{position:absolute;top:0;left:0;width:100%;height:100%;border:0}</style>
</head><body><div id="p"></div>
<script>
(function () {
  function post(m) { document.dispatchEvent(new CustomEvent('vetra-post', {detail: JSON.stringify(m)})); }
  var player = null, durPoll = null;
  function report(state) {
    var pos = 0, dur = 0, title = '', author = '';
    try {
      pos = player.getCurrentTime() || 0;
      dur = player.getDuration() || 0;
      var d = player.getVideoData() || {};
      title = d.title || '';
      author = d.author || '';
    } catch (e) {}
    post({type: 'state', state: state, pos: pos, dur: dur, title: title, author: author});
  }
  window.onYouTubeIframeAPIReady = function () {
    player = new YT.Player('p', {
      height: '100%', width: '100%',
      playerVars: {autoplay: 0, controls: 0, disablekb: 1, playsinline: 1, rel: 0, iv_load_policy: 3,
                   fs: 0, cc_load_policy: 0, modestbranding: 1, origin: location.origin},
      events: {
        onReady: function () { post({type: 'ready'}); },
        onStateChange: function (e) { report(e.data); },
        onError: function (e) { post({type: 'error', code: e.data}); }
      }
    });
  };
  function watchDur() {
    if (durPoll) clearInterval(durPoll);
    var polls = 0;
    durPoll = setInterval(function () {
      var d = 0;
      try { d = player.getDuration() || 0; } catch (e) {}
      if (d > 0) { clearInterval(durPoll); durPoll = null; post({type: 'dur', dur: d}); }
      else if (++polls >= 41) { clearInterval(durPoll); durPoll = null; }
    }, 500);
  }
  window.vetra = {
    load: function (id, start) { if (start > 0) player.loadVideoById(id, start); else player.loadVideoById(id); watchDur(); },
    cue: function (id) { player.cueVideoById(id); watchDur(); },
    play: function () { player.playVideo(); },
    pause: function () { player.pauseVideo(); },
    seek: function (s) { player.seekTo(s, true); },
    volume: function (v) { player.setVolume(v); if (v === 0) player.mute(); else player.unMute(); }
  };
  var api = document.createElement('script');
  api.src = %API%;
  api.onerror = function () { post({type: 'offline'}); };
  document.head.appendChild(api);
})();
</script></body></html>
)HTML";

QString channelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

void PlayerBridge::post(const QString& message) {
    const auto e = PlayerWire::fromPage(message);
    if (!e) {
        ++refused_;
        return;
    }
    if (onEvent) onEvent(*e);
}

bool PlayerBridge::event(QEvent* e) {
    if (e->type() == QEvent::DeferredDelete) return true;
    return QObject::event(e);
}

QWebEngineProfile* makePlayerProfile(QObject* parent) {
    // A profile without a storage name is off the record.
    auto* profile = new QWebEngineProfile(parent);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return profile;
}

PlayerWebPage::PlayerWebPage(QWebEngineProfile* profile, YouTubeHosts hosts, QObject* parent)
    : QWebEnginePage(profile, parent), hosts_(std::move(hosts)) {
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);

    // Every request for a device, a place, notices or the pointer is answered no.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        ++blocked_;
        VLOG(QStringLiteral("music: the player page asked for permission %1; denied").arg(int(feature)));
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        ++blocked_;
        request.reject();
    });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [this](QWebEngineRegisterProtocolHandlerRequest request) {
                ++blocked_;
                request.reject();
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [this](QWebEngineFileSystemAccessRequest request) {
        ++blocked_;
        request.reject();
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) emitEvent(PlayerEvent{PlayerEvent::Kind::offline});
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus, int) { emitEvent(PlayerEvent{PlayerEvent::Kind::gone}); });

    bridge_.onEvent = [this](const PlayerEvent& e) { emitEvent(e); };
    channel_.registerObject(QStringLiteral("vetra"), &bridge_);
    setWebChannel(&channel_, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("vetra-bridge"));
    script.setSourceCode(channelLibrary() + QString::fromUtf8(kBridgeScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

QString PlayerWebPage::document(const QString& apiUrl) {
    const QString literal = QString::fromUtf8(JSONValue(apiUrl).write().value_or("\"\""));
    return QString::fromUtf8(kDocument).replace(QStringLiteral("%API%"), literal);
}

void PlayerWebPage::start() {
    loading_ = true;
    setHtml(document(hosts_.web + QStringLiteral("/iframe_api")), QUrl(baseUrl));
}

void PlayerWebPage::run(const PlayerCommand& command) {
    const QString call = PlayerWire::script(command);
    if (call.isEmpty()) return;
    runJavaScript(QStringLiteral("try { ") + call + QStringLiteral(" } catch (e) {}"), QWebEngineScript::MainWorld);
}

void PlayerWebPage::emitEvent(const PlayerEvent& e) {
    if (onEvent) onEvent(e);
}

bool PlayerWebPage::playerFrame(const QUrl& url) const {
    if (url == QUrl(QStringLiteral("about:blank")) || url == QUrl(QStringLiteral("about:srcdoc"))) return true;
    const QUrl web(hosts_.web);
    if (url.scheme() != web.scheme()) return false;
    if (url.host() == web.host() && url.port(web.scheme() == QLatin1String("https") ? 443 : 80) ==
                                        web.port(web.scheme() == QLatin1String("https") ? 443 : 80))
        return true;
    // The site's player may frame its other hosts (its cookie-less player, its sign-in
    // check), all under the same domain.
    QString domain = web.host();
    if (domain.startsWith(QLatin1String("www."))) domain = domain.mid(4);
    return web.scheme() == QLatin1String("https") && url.host().endsWith(u'.' + domain);
}

bool PlayerWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    if (isMainFrame) {
        // Only the document start() sets; the player stays on it.
        if (loading_) {
            loading_ = false;
            return true;
        }
        ++blocked_;
        VLOG(QStringLiteral("music: the player page may not leave for %1").arg(url.toDisplayString(QUrl::RemoveQuery)));
        return false;
    }
    if (playerFrame(url)) return true;
    ++blocked_;
    VLOG(QStringLiteral("music: the player page may not frame %1").arg(url.toDisplayString(QUrl::RemoveQuery)));
    return false;
}

QWebEnginePage* PlayerWebPage::createWindow(WebWindowType) {
    ++blocked_;
    VLOG(QStringLiteral("music: the player page may not open a window"));
    return nullptr;
}

void PlayerWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                             const QString& source) {
    VLOG(QStringLiteral("music: page %1:%2 %3").arg(QUrl(source).toDisplayString(QUrl::RemoveQuery)).arg(line).arg(message.left(200)));
}

} // namespace vetra
