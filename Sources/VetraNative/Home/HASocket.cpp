#include "VetraNative/Home/HASocket.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Support/OnUseModule.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace vetra {

namespace {

// Opening the module loads Qt WebSockets, Qt Network and Kerberos, 3.5 to 4.5 ms with the
// files in the page cache, which the main thread does not wait for. The queue is made by the
// first connection and kept, idle, for the process.
SerialQueue& moduleQueue() {
    static SerialQueue* queue = [] {
        auto* q = new SerialQueue(QStringLiteral("app.pindle.hub"));
        qAddPostRoutine([] { moduleQueue().finish(500); });
        return q;
    }();
    return *queue;
}

// The entries of the modules already open, by module name; main thread only. A missing module
// is not kept: OnUseModule remembers it, and each attempt asks the queue again.
QHash<QByteArray, MakeHubSocket*>& openEntries() {
    static QHash<QByteArray, MakeHubSocket*> entries;
    return entries;
}

} // namespace

WebSocketHASocket::WebSocketHASocket(const QUrl& url, std::optional<QByteArray> pin, quint64 maxBytes,
                                     const char* module)
    : url_(url), pin_(std::move(pin)), maxBytes_(maxBytes) {
    const QByteArray name(module);
    if (MakeHubSocket* open = openEntries().value(name)) {
        connectWith(open, {});
        return;
    }
    const QPointer<QObject> self(this);
    moduleQueue().async([self, name] {
        QString problem;
        MakeHubSocket* entry = OnUseModule::entry<MakeHubSocket>(name.constData(), hubSocketEntry, &problem);
        SerialQueue::onMain([self, name, entry, problem] {
            if (entry) openEntries().insert(name, entry);
            if (self) static_cast<WebSocketHASocket*>(self.data())->connectWith(entry, problem);
        });
    });
}

WebSocketHASocket::~WebSocketHASocket() {
    onMessage = {};
    onClose = {};
    socket_.reset();
}

std::shared_ptr<HASocket> WebSocketHASocket::make(const QUrl& url, std::optional<QByteArray> pin,
                                                  quint64 maxBytes, const char* module) {
    return std::shared_ptr<HASocket>(new WebSocketHASocket(url, std::move(pin), maxBytes, module),
                                     [](HASocket* s) {
                                         auto* socket = static_cast<WebSocketHASocket*>(s);
                                         socket->letGo_ = true;
                                         socket->deleteLater();
                                     });
}

void WebSocketHASocket::connectWith(MakeHubSocket* make, const QString& problem) {
    if (ended_ || letGo_) return; // closed while the module opened
    if (!make) {
        const QString message = QStringLiteral("the hub connection module is missing: ") + problem;
        VLOG(QStringLiteral("home: ") + message);
        end(HASocketError{message, false, std::nullopt});
        return;
    }
    HubSocketEvents events;
    events.message = [this](const QString& text) { deliver(text); };
    events.ended = [this](const HASocketError& error) { end(error); };
    socket_.reset(make(url_, pin_, maxBytes_, std::move(events)));
}

void WebSocketHASocket::deliver(const QString& text) {
    open_ = !ended_;
    if (onMessage) onMessage(text);
}

void WebSocketHASocket::send(const QString& text) {
    if (!ended_ && socket_) socket_->send(text);
}

void WebSocketHASocket::close() {
    // Told first: QWebSocket drops the connection inside its close, and that drop is no error.
    end(std::nullopt);
    if (socket_) socket_->close();
}

void WebSocketHASocket::end(std::optional<HASocketError> error) {
    if (ended_) return;
    ended_ = true;
    open_ = false;
    if (onClose) {
        const auto handler = onClose;
        handler(error);
    }
}

} // namespace vetra
