// The hub's socket: its QWebSocket in the hub module, the pin rule the module keeps, and the
// connection that fails when the module is missing.
#include "VetraNative/Home/HASocket.h"
#include "HomeRig.h"
#include "Support/SelfSigned.h"
#include "VetraNative/Home/Module/HubPin.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <vector>

using namespace vetra;
using namespace vetra::test;

namespace {

// A module name no build makes: the socket's way to a missing module.
constexpr const char* missingModule = "hub-missing";

struct Told {
    std::vector<std::optional<HASocketError>> closes;
    QStringList messages;
    void listen(HASocket& socket) {
        socket.onClose = [this](const std::optional<HASocketError>& error) { closes.push_back(error); };
        socket.onMessage = [this](const QString& text) { messages.append(text); };
    }
};

} // namespace

TEST(HubPin, CoversOnlyErrorsAllAboutThePinnedCertificate) {
    const SelfSigned pinned, other;
    ASSERT_TRUE(pinned.ok() && other.ok());
    const QSslError selfSigned(QSslError::SelfSignedCertificate, pinned.certificate());
    const QSslError wrongHost(QSslError::HostNameMismatch, pinned.certificate());
    const QSslError foreign(QSslError::SelfSignedCertificate, other.certificate());
    const QSslError bare(QSslError::UnableToGetLocalIssuerCertificate);
    const struct Case {
        const char* what;
        QList<QSslError> errors;
        bool covered;
    } cases[] = {
        {"no errors", {}, false},
        {"the pinned certificate's", {selfSigned}, true},
        {"several, all the pinned certificate's", {selfSigned, wrongHost}, true},
        {"another certificate's", {foreign}, false},
        {"the pinned one's and another's", {selfSigned, foreign}, false},
        {"one about no certificate", {selfSigned, bare}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hubpin::pinCovers(c.errors, pinned.sha256()), c.covered) << c.what;
    EXPECT_EQ(hubpin::digestOf(pinned.certificate()), pinned.sha256());
}

// Through the module: a binary frame is read as UTF-8 (a bad byte as U+FFFD), the socket is
// open from the hub's first word, and close() says goodbye with the normal code.
TEST(WebSocketHASocket, OverTheModuleReadsBinaryAsTextAndClosesNormally) {
    QWebSocketServer server(QStringLiteral("hub"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QPointer<QWebSocket> peer;
    QStringList heard;
    std::optional<QWebSocketProtocol::CloseCode> code;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QWebSocket::textMessageReceived,
                         [&](const QString& text) { heard.append(text); });
        QObject::connect(peer, &QWebSocket::disconnected, [&] { code = peer->closeCode(); });
        peer->sendBinaryMessage(QByteArray("caf\xc3\xa9 \xff"));
    });
    Told told;
    std::shared_ptr<HASocket> socket = WebSocketHASocket::make(server.serverUrl(), std::nullopt);
    told.listen(*socket);
    EXPECT_FALSE(socket->isOpen());
    ASSERT_TRUE(waitFor([&] { return !told.messages.isEmpty(); }));
    EXPECT_EQ(told.messages, QStringList({QStringLiteral("café ") + QChar(0xFFFD)}));
    EXPECT_TRUE(socket->isOpen());
    socket->send(QStringLiteral("hello"));
    ASSERT_TRUE(waitFor([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList({QStringLiteral("hello")}));
    socket->close();
    ASSERT_EQ(told.closes.size(), 1u);
    EXPECT_FALSE(told.closes[0]) << "a close the owner asked for is no error: "
                                 << told.closes[0]->message.toStdString();
    EXPECT_FALSE(socket->isOpen());
    ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
    EXPECT_EQ(*code, QWebSocketProtocol::CloseCodeNormal);
    turnTheLoop();
    EXPECT_EQ(told.closes.size(), 1u) << "told once";
    socket.reset();
    settle();
    delete peer;
}

TEST(WebSocketHASocket, WithoutItsModuleTheConnectionFailsAtOnceAndSaysWhy) {
    CapturedLog log;
    Told told;
    std::shared_ptr<HASocket> socket = WebSocketHASocket::make(
        deadSocket(), std::nullopt, WebSocketHASocket::maxMessageBytes, missingModule);
    told.listen(*socket);
    ASSERT_TRUE(waitFor([&] { return !told.closes.empty(); }, 5000));
    ASSERT_TRUE(told.closes[0]);
    const HASocketError& error = *told.closes[0];
    EXPECT_TRUE(error.message.startsWith(
        QStringLiteral("the hub connection module is missing: pindle-hub-missing.so is in none of ")))
        << error.message.toStdString();
    EXPECT_FALSE(error.certificate);
    EXPECT_FALSE(error.presented);
    EXPECT_FALSE(socket->isOpen());
    socket->send(QStringLiteral("{}"));
    socket->close();
    turnTheLoop();
    EXPECT_EQ(told.closes.size(), 1u) << "told once";
    const QString said = log.take();
    EXPECT_EQ(said.count(QStringLiteral(
                  "[vetra] home: the hub connection module is missing: pindle-hub-missing.so")),
              1)
        << said.toStdString();
}

// Closed while its module was still being looked for: the close is told at once, and what the
// look finds later opens nothing and tells nothing.
TEST(WebSocketHASocket, ClosedBeforeItsModuleOpensItEndsQuietly) {
    CapturedLog log;
    Told told;
    std::shared_ptr<HASocket> socket = WebSocketHASocket::make(
        deadSocket(), std::nullopt, WebSocketHASocket::maxMessageBytes, missingModule);
    told.listen(*socket);
    socket->close();
    ASSERT_EQ(told.closes.size(), 1u);
    EXPECT_FALSE(told.closes[0]);
    // The looks take turns on one worker: once a later socket's has come back, the first's has.
    Told later;
    std::shared_ptr<HASocket> next = WebSocketHASocket::make(
        deadSocket(), std::nullopt, WebSocketHASocket::maxMessageBytes, missingModule);
    later.listen(*next);
    ASSERT_TRUE(waitFor([&] { return !later.closes.empty(); }, 5000));
    EXPECT_EQ(told.closes.size(), 1u);
    EXPECT_EQ(log.take().count(QStringLiteral("module is missing")), 1) << "only the later socket tried";
}
