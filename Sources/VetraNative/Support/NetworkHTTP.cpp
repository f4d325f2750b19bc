#include "VetraNative/Support/NetworkHTTP.h"

#include "VetraNative/Support/GiveBack.h"
#include "VetraNative/Support/SharedLibrary.h"
#include "VetraNative/Support/SystemProxy.h"

// The table below calls curl_easy_setopt and its kin as the plain functions they are, not
// through the type-checking macros curl.h lays over them for GCC.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <QAbstractEventDispatcher>
#include <QCryptographicHash>
#include <QLocale>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <coroutine>
#include <unordered_map>
#include <utility>
#include <vector>

// Every function of libcurl the client calls, and the few of the TLS library under it that
// check a server's certificate, reached through the libraries opened on the first request.
#define VETRA_CURL_CALLS(X)                                                                                  \
    X(curl_global_init)                                                                                      \
    X(curl_easy_init)                                                                                        \
    X(curl_easy_setopt)                                                                                      \
    X(curl_easy_getinfo)                                                                                     \
    X(curl_easy_cleanup)                                                                                     \
    X(curl_easy_strerror)                                                                                    \
    X(curl_multi_init)                                                                                       \
    X(curl_multi_setopt)                                                                                     \
    X(curl_multi_add_handle)                                                                                 \
    X(curl_multi_remove_handle)                                                                              \
    X(curl_multi_socket_action)                                                                              \
    X(curl_multi_info_read)                                                                                  \
    X(curl_multi_cleanup)                                                                                    \
    X(curl_slist_append)                                                                                     \
    X(curl_slist_free_all)
#define VETRA_SSL_CALLS(X)                                                                                   \
    X(SSL_CTX_set_cert_verify_callback)                                                                      \
    X(SSL_CTX_set_options)
#define VETRA_CRYPTO_CALLS(X)                                                                                \
    X(X509_verify_cert)                                                                                      \
    X(X509_STORE_CTX_get0_cert)                                                                              \
    X(X509_STORE_CTX_set_error)                                                                              \
    X(i2d_X509)

namespace vetra {

namespace networkHTTPDetail {

struct Calls {
    VETRA_CURL_CALLS(VETRA_LIBRARY_SLOT)
    VETRA_SSL_CALLS(VETRA_LIBRARY_SLOT)
    VETRA_CRYPTO_CALLS(VETRA_LIBRARY_SLOT)
    // The TLS library's calls were found: certificates are checked and shown here.
    bool tls = false;
};

struct Loaded {
    std::optional<Calls> calls;
    QString problem;
    // The files mapped before libcurl was opened, sorted.
    std::vector<std::string> before;
};

// The files the first exchange of the run brought in: libcurl, the TLS library, the proxy
// library and its modules, the resolver's, and all they need. Told once, as that exchange ends.
const std::vector<std::string>& webFiles();

std::atomic<int>& restMs() {
    static std::atomic<int> ms{10000};
    return ms;
}

// libcurl (the OpenSSL build Debian ships as libcurl4) and the TLS library it runs on, opened
// once, on the first request of the run.
const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded out;
        Calls calls;
        out.before = GiveBack::mappedFiles();
        SharedLibrary curl("libcurl.so.4");
#define VETRA_BIND_CURL(fn) curl.bind(calls.fn, #fn);
        VETRA_CURL_CALLS(VETRA_BIND_CURL)
#undef VETRA_BIND_CURL
        if (!curl.whole()) {
            out.problem = curl.problem();
            return out;
        }
        SharedLibrary ssl("libssl.so.3"), crypto("libcrypto.so.3");
#define VETRA_BIND_SSL(fn) ssl.bind(calls.fn, #fn);
#define VETRA_BIND_CRYPTO(fn) crypto.bind(calls.fn, #fn);
        VETRA_SSL_CALLS(VETRA_BIND_SSL)
        VETRA_CRYPTO_CALLS(VETRA_BIND_CRYPTO)
#undef VETRA_BIND_SSL
#undef VETRA_BIND_CRYPTO
        calls.tls = ssl.whole() && crypto.whole();
        if (calls.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            out.problem = QStringLiteral("libcurl did not start");
            return out;
        }
        out.calls = calls;
        return out;
    }();
    return once;
}

const std::vector<std::string>& webFiles() {
    static const std::vector<std::string> files = [] {
        const std::vector<std::string>& before = loaded().before;
        const std::vector<std::string> after = GiveBack::mappedFiles();
        std::vector<std::string> out;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(out));
        return out;
    }();
    return files;
}

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// What the TLS handshake learns of the server's certificate, and the pin it is held to.
struct PeerCheck {
    const Calls* calls = nullptr;
    std::optional<QByteArray> pin;
    std::optional<QByteArray> shown; // SHA-256 of the certificate's DER form
    bool refused = false;            // not the pinned one
};

// The TLS library's check of the server's chain, with the server's own certificate noted on
// the way. A pinned request takes exactly the pinned certificate and nothing else, whoever
// signed it; the handshake fails before a byte of the request is written.
int verifyPeer(X509_STORE_CTX* store, void* arg) {
    auto* check = static_cast<PeerCheck*>(arg);
    const Calls& c = *check->calls;
    if (X509* leaf = c.X509_STORE_CTX_get0_cert(store)) {
        const int length = c.i2d_X509(leaf, nullptr);
        if (length > 0) {
            QByteArray der(length, Qt::Uninitialized);
            auto* out = reinterpret_cast<unsigned char*>(der.data());
            if (c.i2d_X509(leaf, &out) == length) check->shown = sha256(der);
        }
    }
    if (check->pin) {
        if (check->shown && *check->shown == *check->pin) return 1;
        check->refused = true;
        c.X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        return 0;
    }
    return c.X509_verify_cert(store);
}

CURLcode onTlsContext(CURL*, void* context, void* arg) {
    auto* check = static_cast<PeerCheck*>(arg);
    auto* ctx = static_cast<SSL_CTX*>(context);
    // The check above runs in the connection's one handshake, while its transfer lives; with
    // no renegotiation a reused connection never runs it again.
    check->calls->SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
    check->calls->SSL_CTX_set_cert_verify_callback(ctx, verifyPeer, check);
    return CURLE_OK;
}

class Driver;

// One exchange on the wire: libcurl's handle, what it sends (kept here while it runs), what
// came back, and the limits it is held to.
struct Transfer {
    explicit Transfer(const Calls& calls) : c(calls), easy(calls.curl_easy_init()) {}
    ~Transfer() {
        if (easy) c.curl_easy_cleanup(easy);
        if (headerList) c.curl_slist_free_all(headerList);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void progressed() {
        if (idle.isActive()) idle.start();
    }

    const Calls& c;
    CURL* easy = nullptr;
    std::shared_ptr<Driver> driver;
    curl_slist* headerList = nullptr;
    QByteArray url, body, proxy, proxyUser, proxyPassword;
    // The proxy above is the system's choice; without one libcurl chooses from the environment.
    bool proxyChosen = false;
    char error[CURL_ERROR_SIZE] = {};
    bool head = false;
    qint64 maxBody = 0;
    QByteArray received;
    QMap<QString, QString> headers;
    qint64 headerBytes = 0;
    bool headersDone = false;
    bool tooLarge = false, headersTooLarge = false, timedOut = false;
    PeerCheck peer;
    curl_off_t uploaded = 0;
    CURLcode result = CURLE_OK;
    bool done = false;
    std::coroutine_handle<> waiter;
    QTimer idle, whole;
};

size_t onBody(char* data, size_t size, size_t count, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    const size_t n = size * count;
    t->progressed();
    // The body is held whole, so its size is capped: past the cap the exchange ends at once
    // and what arrived is let go.
    if (t->tooLarge || qint64(t->received.size()) + qint64(n) > t->maxBody) {
        t->tooLarge = true;
        t->received = QByteArray();
        return CURL_WRITEFUNC_ERROR;
    }
    t->received.append(data, qsizetype(n));
    return n;
}

// Each header line of the answer (of every answer: an interim one and a proxy's come first).
size_t onHeader(char* data, size_t size, size_t count, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    const size_t n = size * count;
    t->headerBytes += qint64(n);
    if (t->headerBytes > NetworkHTTP::maxHeaderBytes) {
        t->headersTooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->progressed();
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        t->headers.clear();
        t->headersDone = false;
        return n;
    }
    if (line.isEmpty()) {
        long status = 0;
        t->c.curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200) return n; // an interim answer: another head follows
        t->headersDone = true;
        // A declared length over the cap is refused before its body comes in.
        curl_off_t length = -1;
        t->c.curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!t->head && length > t->maxBody) {
            t->tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return n;
    const QString name = QString::fromLatin1(line.left(colon)).trimmed().toLower();
    const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
    auto it = t->headers.find(name);
    if (it == t->headers.end())
        t->headers.insert(name, value);
    else
        *it += QStringLiteral(", ") + value;
    return n;
}

int onProgress(void* arg, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(arg);
    if (uploaded != t->uploaded) {
        t->uploaded = uploaded;
        t->progressed();
    }
    return 0;
}

// libcurl's multi interface on one thread's event loop: a notifier per socket libcurl waits
// on, one timer for the wake-up it asks for. libcurl only ever does what is ready without
// waiting, a bounded piece of work per event, so the loop keeps turning and every exchange of
// the thread moves on its own.
class Driver : public QObject {
public:
    explicit Driver(const Calls& calls) : c_(calls), multi_(calls.curl_multi_init()) {
        c_.curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
        c_.curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        c_.curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
        c_.curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        // As many connections to one server as a browser opens; the rest wait their turn.
        c_.curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        wake_.setSingleShot(true);
        connect(&wake_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        // The web stack's code and tables, megabytes of them, are read for a burst of requests
        // (a panel's icons, a refresh) and then lie unused for minutes: once this thread's
        // exchanges have all been over for a while, their pages leave the resident set. They
        // stay in the file cache, so the next request maps them back without a read.
        rest_.setSingleShot(true);
        connect(&rest_, &QTimer::timeout, this, [this] {
            if (!live_.empty()) return;
            const std::vector<std::string>& brought = webFiles();
            GiveBack::filePages([&brought](std::string_view path) {
                return std::binary_search(brought.begin(), brought.end(), path);
            });
        });
    }
    ~Driver() override {
        // Every transfer holds its driver, so none is running here.
        if (multi_) c_.curl_multi_cleanup(multi_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool ready() const { return multi_ != nullptr; }

    void start(const std::shared_ptr<Transfer>& t) {
        rest_.stop();
        live_.emplace(t->easy, t);
        if (c_.curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
            live_.erase(t->easy);
            t->result = CURLE_FAILED_INIT;
            t->done = true;
        }
    }

    // Ends a transfer now, whatever it was doing, and resumes its caller from the event loop:
    // never from inside libcurl, nor from a timer of the transfer itself.
    void end(Transfer* t, CURLcode code) {
        auto it = live_.find(t->easy);
        if (it == live_.end()) return;
        std::shared_ptr<Transfer> keep = std::move(it->second);
        live_.erase(it);
        c_.curl_multi_remove_handle(multi_, keep->easy);
        keep->result = code;
        keep->done = true;
        keep->idle.stop();
        keep->whole.stop();
        webFiles();
        if (live_.empty()) rest_.start(restMs().load());
        QMetaObject::invokeMethod(
            this,
            [keep] {
                if (keep->waiter) std::exchange(keep->waiter, {}).resume();
            },
            Qt::QueuedConnection);
    }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL*, curl_socket_t fd, int what, void* self, void*) {
        auto* d = static_cast<Driver*>(self);
        if (what == CURL_POLL_REMOVE) {
            if (auto it = d->watches_.find(fd); it != d->watches_.end()) {
                retire(it->second.read);
                retire(it->second.write);
                d->watches_.erase(it);
            }
            return 0;
        }
        Watch& w = d->watches_[fd];
        d->want(w.read, fd, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT, CURL_CSELECT_IN);
        d->want(w.write, fd, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT,
                CURL_CSELECT_OUT);
        return 0;
    }

    static int onTimer(CURLM*, long ms, void* self) {
        auto* d = static_cast<Driver*>(self);
        if (ms < 0)
            d->wake_.stop();
        else
            d->wake_.start(int(std::min<long>(ms, INT_MAX)));
        return 0;
    }

    // A notifier may be the one whose event runs now: it goes once that is over.
    static void retire(QSocketNotifier* n) {
        if (!n) return;
        n->setEnabled(false);
        n->deleteLater();
    }

    void want(QSocketNotifier*& n, curl_socket_t fd, QSocketNotifier::Type type, bool on, int flag) {
        if (!on) {
            if (n) n->setEnabled(false);
            return;
        }
        if (!n) {
            n = new QSocketNotifier(qintptr(fd), type, this);
            connect(n, &QSocketNotifier::activated, this, [this, fd, flag] { act(fd, flag); });
        }
        n->setEnabled(true);
    }

    void act(curl_socket_t fd, int flags) {
        int running = 0;
        c_.curl_multi_socket_action(multi_, fd, flags, &running);
        std::vector<std::pair<CURL*, CURLcode>> ended;
        int left = 0;
        while (CURLMsg* m = c_.curl_multi_info_read(multi_, &left))
            if (m->msg == CURLMSG_DONE) ended.emplace_back(m->easy_handle, m->data.result);
        for (const auto& [easy, code] : ended)
            if (auto it = live_.find(easy); it != live_.end()) end(it->second.get(), code);
    }

    const Calls& c_;
    CURLM* multi_ = nullptr;
    QTimer wake_;
    QTimer rest_;
    std::unordered_map<curl_socket_t, Watch> watches_;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> live_;
};

std::shared_ptr<Driver> makeDriver(const Calls& calls) {
    return std::shared_ptr<Driver>(new Driver(calls), [](Driver* d) {
        // The last holder may be a transfer telling of its end from the driver's own event:
        // the driver goes once that is over, or at once where the thread's loop is gone.
        if (d->thread() == QThread::currentThread() && !QAbstractEventDispatcher::instance())
            delete d;
        else
            d->deleteLater();
    });
}

// Resumes the exchange once its transfer has ended. It holds the transfer by pointer: the
// exchange holds it, and g++ 12 may destroy an awaiter's members twice.
struct Ended {
    Transfer* t;
    bool await_ready() const noexcept { return t->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { t->waiter = h; }
    void await_resume() const noexcept {}
};

QString code(TransportError error) { return transportCode(error); }

int milliseconds(double seconds) { return static_cast<int>(std::min(std::ceil(std::max(seconds, 0.001) * 1000.0), 2e9)); }

// The language Qt's web client asked for: the system's, then any.
QByteArray acceptLanguage() {
    const QString system = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (system == QLatin1String("C")) return "en,*";
    if (system.startsWith(QLatin1String("en-"))) return (system + QStringLiteral(",*")).toLatin1();
    return (system + QStringLiteral(",en,*")).toLatin1();
}

bool hasHeader(const QMap<QString, QString>& headers, const char* name) {
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The proxy the desktop's settings choose for the address; empty for none. When the settings
// cannot be read, libcurl reads the environment's proxy variables itself.
void chooseProxy(const QUrl& url, Transfer& t, SystemProxy& proxies) {
    const SystemProxy::Route route = proxies.routeTo(url);
    t.proxyChosen = route.kind != SystemProxy::Route::Kind::libcurl;
    if (route.kind != SystemProxy::Route::Kind::proxy) return;
    t.proxy = route.proxy;
    t.proxyUser = route.user;
    t.proxyPassword = route.password;
}

void configure(Transfer& t, const HTTPRequest& request, const QUrl& url, SystemProxy& proxies) {
    const Calls& c = t.c;
    CURL* e = t.easy;
    t.url = url.toString(QUrl::FullyEncoded).toUtf8();
    c.curl_easy_setopt(e, CURLOPT_URL, t.url.constData());
    c.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    c.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A transfer let go while its name is still being looked up does not wait for the lookup.
    c.curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    c.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    c.curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    c.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    c.curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    c.curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    c.curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    c.curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    c.curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress);
    c.curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    // The exchange's own timers end it; libcurl's limit stands behind them.
    c.curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(milliseconds(request.wholeDeadline())) + 1000L);

    const QByteArray method = request.method.toUtf8();
    t.body = request.body.value_or(QByteArray());
    t.head = method.toUpper() == "HEAD";
    if (t.head) {
        c.curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (!request.body) {
        c.curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        if (method != "GET") c.curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.constData());
    } else {
        c.curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
        c.curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.constData());
        if (method != "POST") c.curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    const auto add = [&t, &c](const QByteArray& line) { t.headerList = c.curl_slist_append(t.headerList, line.constData()); };
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        // libcurl sends "Name;" as a header with no value ("Name:" would drop it).
        const QByteArray value = it.value().toUtf8();
        add(it.key().toUtf8() + (value.isEmpty() ? QByteArray(";") : ": " + value));
    }
    if (!hasHeader(request.headers, "user-agent")) add("User-Agent: Mozilla/5.0");
    if (!hasHeader(request.headers, "accept-language")) add("Accept-Language: " + acceptLanguage());
    // libcurl's own "Accept: */*" and its pause for "100 Continue" are not ours to send.
    if (!hasHeader(request.headers, "accept")) add("Accept:");
    if (!hasHeader(request.headers, "expect")) add("Expect:");
    c.curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    chooseProxy(url, t, proxies);
    if (t.proxyChosen) {
        // An empty proxy is none: libcurl then reads no proxy of its own from the environment.
        c.curl_easy_setopt(e, CURLOPT_PROXY, t.proxy.constData());
        c.curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    }
    if (!t.proxyUser.isEmpty()) {
        c.curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, t.proxyUser.constData());
        c.curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, t.proxyPassword.constData());
    }
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto port = [](const QUrl& u) { return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// The only headers of a request that may travel to another origin.
bool harmlessHeader(const QString& name, bool withBody) {
    const QString n = name.toLower();
    return n == QLatin1String("accept") || n == QLatin1String("accept-language") ||
           n == QLatin1String("user-agent") || (withBody && n == QLatin1String("content-type"));
}

// What a failed transfer tells the user, under the numbers Qt's web client gave the same
// failures, which callers tell apart.
HTTPTransportError transportFailure(const Transfer& t) {
    using E = TransportError;
    const QString detail = QString::fromUtf8(t.error[0] ? t.error : t.c.curl_easy_strerror(t.result));
    const bool viaProxy = !t.proxy.isEmpty();
    switch (t.result) {
    case CURLE_OPERATION_TIMEDOUT:
        return HTTPTransportError(QStringLiteral("The request timed out."), code(E::timeout));
    case CURLE_COULDNT_RESOLVE_HOST:
        return HTTPTransportError(QStringLiteral("A server with the specified hostname could not be found."),
                                  code(E::hostNotFound));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HTTPTransportError(QStringLiteral("The proxy server could not be found."), code(E::proxyNotFound));
    case CURLE_COULDNT_CONNECT:
        if (viaProxy)
            return HTTPTransportError(QStringLiteral("Could not connect to the proxy server."),
                                      code(E::proxyConnectionRefused));
        return HTTPTransportError(QStringLiteral("Could not connect to the server."), code(E::connectionRefused));
    case CURLE_PEER_FAILED_VERIFICATION:
        return HTTPTransportError(QStringLiteral("The server's certificate could not be verified: ") + detail,
                                  code(E::sslHandshakeFailed), t.peer.shown);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return HTTPTransportError(QStringLiteral("A secure connection to the server could not be made: ") + detail,
                                  code(E::sslHandshakeFailed), t.peer.shown);
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return HTTPTransportError(QStringLiteral("The server closed the connection."), code(E::remoteHostClosed));
    case CURLE_BAD_CONTENT_ENCODING:
        return HTTPTransportError(QStringLiteral("The answer could not be decoded."), code(E::protocolFailure));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return HTTPTransportError(QStringLiteral("The server's answer could not be read."), code(E::protocolFailure));
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HTTPTransportError(QStringLiteral("Unsupported URL: ") + QString::fromUtf8(t.url),
                                  code(E::protocolUnknown));
    case CURLE_PROXY:
        return HTTPTransportError(QStringLiteral("The proxy server refused the request: ") + detail,
                                  code(E::proxyConnectionRefused));
    default: return HTTPTransportError(detail, code(E::unknownNetwork));
    }
}

// libcurl gives up on a header line longer than it holds, before any limit of ours sees it,
// and on more header lines than it takes.
bool endlessHeader(const Transfer& t) {
    if (t.headersDone) return false;
    return t.result == CURLE_OUT_OF_MEMORY ||
           (t.result == CURLE_RECV_ERROR && QByteArray(t.error).toLower().contains("header"));
}

} // namespace networkHTTPDetail

NetworkHTTP::NetworkHTTP() : NetworkHTTP(SystemProxy::shared()) {}

NetworkHTTP::NetworkHTTP(SystemProxy& proxies) : home_(QThread::currentThread()), proxies_(&proxies) {}

NetworkHTTP::~NetworkHTTP() = default;

void NetworkHTTP::setRestForTesting(int ms) { networkHTTPDetail::restMs().store(ms); }

NetworkHTTP& NetworkHTTP::shared() {
    static NetworkHTTP* client = new NetworkHTTP();
    return *client;
}

std::shared_ptr<networkHTTPDetail::Driver> NetworkHTTP::driver() {
    using namespace networkHTTPDetail;
    const Calls& calls = *loaded().calls;
    if (QThread::currentThread() == home_) {
        if (!driver_) driver_ = makeDriver(calls);
        return driver_;
    }
    // A thread of its own (with its own event loop) gets a driver of its own, for the thread's
    // life.
    thread_local std::shared_ptr<Driver> local;
    if (!local) local = makeDriver(calls);
    return local;
}

QCoro::Task<HTTPResponse> NetworkHTTP::exchange(const HTTPRequest& request) {
    using namespace networkHTTPDetail;
    using E = TransportError;
    const QUrl url(request.url, QUrl::TolerantMode);
    if (request.url.isEmpty() || !url.isValid())
        throw HTTPTransportError(QStringLiteral("Bad URL: ") + request.url);
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw HTTPTransportError(QStringLiteral("Unsupported URL: ") + request.url, code(E::protocolUnknown));

    // Header lines are written as given: a line break in a name or value would end the header
    // early and let the rest pass as further headers of the caller's choosing. The value is
    // left out of the message, as it may be a secret.
    const auto breaksLine = [](const QString& text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
               text.contains(QChar(0));
    };
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        if (breaksLine(it.key()) || breaksLine(it.value()) || it.key().contains(QLatin1Char(':')) ||
            it.key().contains(QLatin1Char(';')) || it.key().trimmed().isEmpty())
            throw HTTPTransportError(QStringLiteral("Bad header: ") + it.key().simplified());

    const Loaded& lib = loaded();
    if (!lib.calls)
        throw HTTPTransportError(QStringLiteral("Pindle cannot reach the web: libcurl could not be opened (") +
                                     lib.problem + QStringLiteral(")."),
                                 code(E::unknownNetwork));
    if (request.pinnedCertificate && !lib.calls->tls)
        throw HTTPTransportError(QStringLiteral("The server's certificate cannot be checked on this computer."),
                                 code(E::sslHandshakeFailed));

    auto t = std::make_shared<Transfer>(*lib.calls);
    t->driver = driver();
    if (!t->easy || !t->driver->ready())
        throw HTTPTransportError(QStringLiteral("Pindle cannot reach the web: libcurl did not start."),
                                 code(E::unknownNetwork));
    t->maxBody = std::max<qint64>(request.maxBody, 0);
    configure(*t, request, url, *proxies_);
    const Calls& c = *lib.calls;
    if (lib.calls->tls) {
        t->peer.calls = &*lib.calls;
        t->peer.pin = request.pinnedCertificate;
        const bool hooked = c.curl_easy_setopt(t->easy, CURLOPT_SSL_CTX_FUNCTION, &onTlsContext) == CURLE_OK &&
                            c.curl_easy_setopt(t->easy, CURLOPT_SSL_CTX_DATA, &t->peer) == CURLE_OK;
        if (!hooked && request.pinnedCertificate)
            throw HTTPTransportError(QStringLiteral("The server's certificate cannot be checked on this computer."),
                                     code(E::sslHandshakeFailed));
    }
    if (request.pinnedCertificate) {
        // The pin stands in for the system's trust and for the name in the certificate. A
        // pinned exchange rides on a connection and a TLS session of its own, checked against
        // its own pin, and leaves neither behind for another.
        c.curl_easy_setopt(t->easy, CURLOPT_SSL_VERIFYHOST, 0L);
        c.curl_easy_setopt(t->easy, CURLOPT_FRESH_CONNECT, 1L);
        c.curl_easy_setopt(t->easy, CURLOPT_FORBID_REUSE, 1L);
        c.curl_easy_setopt(t->easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }

    // The time-out is an idle limit: any progress of the exchange starts it again. Besides
    // it, one for the whole exchange: an answer that trickles in keeps the idle limit from
    // ever running out. Either ends the exchange there and then.
    Transfer* raw = t.get();
    t->idle.setSingleShot(true);
    t->idle.setInterval(milliseconds(request.timeout));
    t->whole.setSingleShot(true);
    t->whole.setInterval(milliseconds(request.wholeDeadline()));
    const auto outOfTime = [raw] {
        raw->timedOut = true;
        raw->driver->end(raw, CURLE_OPERATION_TIMEDOUT);
    };
    QObject::connect(&t->idle, &QTimer::timeout, t->driver.get(), outOfTime);
    QObject::connect(&t->whole, &QTimer::timeout, t->driver.get(), outOfTime);
    t->idle.start();
    t->whole.start();
    t->driver->start(t);
    co_await Ended{t.get()};

    if (t->tooLarge)
        throw HTTPTransportError(QStringLiteral("The answer was larger than expected."), code(E::operationCanceled));
    if (t->headersTooLarge || endlessHeader(*t))
        throw HTTPTransportError(QStringLiteral("The answer's headers were larger than expected."),
                                 code(E::operationCanceled));
    if (t->peer.refused)
        throw HTTPTransportError(QStringLiteral("The server's certificate is not the one pinned for it."),
                                 code(E::sslHandshakeFailed), t->peer.shown);
    if (t->timedOut) throw HTTPTransportError(QStringLiteral("The request timed out."), code(E::timeout));
    if (t->result != CURLE_OK) throw transportFailure(*t);

    HTTPResponse response;
    long status = 0;
    c.curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    response.body = std::move(t->received);
    if (response.status > 0) response.headers = std::move(t->headers);
    co_return response;
}

QCoro::Task<HTTPResponse> NetworkHTTP::send(HTTPRequest request) {
    // Every local lives at function scope: g++ 12 mishandles locals of a loop body that an
    // await spans.
    HTTPRequest hop = std::move(request);
    HTTPResponse response;
    std::optional<HTTPRequest> next;
    int redirects = 0;
    while (true) {
        response = co_await exchange(hop);
        next = redirected(hop, response);
        if (!next) break;
        if (redirects++ == maxRedirects)
            throw HTTPTransportError(QStringLiteral("Too many redirects."),
                                     transportCode(TransportError::tooManyRedirects));
        hop = *next;
    }
    co_return response;
}

std::optional<HTTPRequest> NetworkHTTP::redirected(const HTTPRequest& request, const HTTPResponse& response) {
    using namespace networkHTTPDetail;
    const int status = response.status;
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
    const auto location = response.header(QStringLiteral("location"));
    if (!location || location->trimmed().isEmpty()) return std::nullopt;
    const QUrl from(request.url, QUrl::TolerantMode);
    const QUrl to = from.resolved(QUrl(location->trimmed(), QUrl::TolerantMode));
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HTTPTransportError(QStringLiteral("The server redirected to an address that is not sent to."),
                                 transportCode(TransportError::protocolUnknown));
    if (from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        throw HTTPTransportError(QStringLiteral("The server redirected from https to plain http."),
                                 transportCode(TransportError::insecureRedirect));
    HTTPRequest next = request;
    next.url = to.toString(QUrl::FullyEncoded);
    // 303 always, and 301 or 302 after a POST, go on as a GET without the body, as browsers do.
    const bool asGet = status == 303 || ((status == 301 || status == 302) && request.method.toUpper() == QLatin1String("POST"));
    if (asGet && request.method.toUpper() != QLatin1String("HEAD")) {
        next.method = QStringLiteral("GET");
        next.body.reset();
        next.headers.removeIf([](const auto& header) { return header.key().toLower() == QLatin1String("content-type"); });
    }
    if (!sameOrigin(from, to)) {
        // A 307 or 308 would carry the body on: what was written for one server (notes, a
        // prompt) is never handed to another.
        if (next.body && !next.body->isEmpty())
            throw HTTPTransportError(QStringLiteral("The server sent the request on to another address."),
                                     transportCode(TransportError::insecureRedirect));
        const bool withBody = next.body.has_value();
        next.headers.removeIf([withBody](const auto& header) { return !harmlessHeader(header.key(), withBody); });
        // A pin belongs to the hub it was made for.
        next.pinnedCertificate.reset();
    }
    return next;
}

} // namespace vetra
