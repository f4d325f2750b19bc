#pragma once

// A Home Assistant hub in the test process, on 127.0.0.1: one port that answers REST under
// "/api" and upgrades "/api/websocket" to the hub's WebSocket protocol (auth, results by id,
// state_changed events), over plain http or, given a certificate, over TLS.
#include "Support/EventLoop.h"
#include "Support/FakeNotch.h"
#include "Support/LocalHTTP.h"
#include "VetraCore/Support/JSONValue.h"

#include <QSet>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <optional>

namespace vetra::test {

class FakeHub {
public:
    QString token = QStringLiteral("hub-token");
    JSONArray states;
    JSONArray entities, devices, areas;
    JSONObject services;
    QSet<QString> silent;      // command types left without an answer
    QList<JSONObject> received; // every client message (auth included), in order
    QList<JSONObject> calls;    // the call_service commands
    int connections = 0;
    LocalHTTP rest;

    explicit FakeHub(std::optional<QSslConfiguration> tls = std::nullopt)
        : rest(std::move(tls)), ws_(QStringLiteral("fake hub"), QWebSocketServer::NonSecureMode) {
        rest.handsOver = [](const QByteArray& head) { return head.toLower().contains("upgrade: websocket"); };
        rest.takeOver = [this](QTcpSocket* socket) { ws_.handleConnection(socket); };
        QObject::connect(&ws_, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* client = ws_.nextPendingConnection()) {
                ++connections;
                clients_.append(client);
                QObject::connect(client, &QWebSocket::textMessageReceived, client,
                                 [this, client](const QString& text) { onText(client, text); });
                QObject::connect(client, &QWebSocket::disconnected, client, [this, client] {
                    clients_.removeAll(client);
                    client->deleteLater();
                });
                client->sendTextMessage(QStringLiteral("{\"type\":\"auth_required\"}"));
            }
        });
        rest.answer = [this](const LocalHTTP::Seen& seen) { return answerRest(seen); };
    }
    ~FakeHub() { dropAll(); }

    QString base() const { return rest.url(); }
    // The "type" of every message received.
    QStringList types() const {
        QStringList out;
        for (const JSONObject& m : received)
            out.append(m.value("type").string().value_or(QString()));
        return out;
    }
    QList<qint64> ids() const {
        QList<qint64> out;
        for (const JSONObject& m : received)
            if (const auto id = m.value("id").number()) out.append(qint64(*id));
        return out;
    }
    // Tells every client that an entity changed (a missing state: it went away).
    void event(const QString& entityId, const std::optional<JSONValue>& newState) {
        JSONObject data{{"entity_id", entityId}, {"new_state", newState.value_or(JSONValue())}};
        send(JSONValue::object({{"type", "event"},
                                {"event", JSONValue::object({{"event_type", "state_changed"}, {"data", data}})}}));
    }
    void send(const JSONValue& message) {
        for (QWebSocket* c : clients_)
            c->sendTextMessage(QString::fromUtf8(message.write().value_or("null")));
    }
    void dropAll() {
        for (QWebSocket* c : clients_)
            c->abort();
    }
    int open() const { return int(clients_.size()); }
    static JSONValue state(const QString& id, const QString& state, JSONObject attributes = {}) {
        return JSONValue::object({{"entity_id", id}, {"state", state}, {"attributes", attributes}});
    }

private:
    void reply(QWebSocket* client, const JSONValue& id, bool success, const JSONValue& result) {
        JSONObject m{{"type", "result"}, {"id", id}, {"success", success}};
        if (success)
            m.insert("result", result);
        else
            m.insert("error", JSONValue::object({{"code", "unknown"}, {"message", result}}));
        client->sendTextMessage(QString::fromUtf8(JSONValue(m).write().value_or("null")));
    }

    void onText(QWebSocket* client, const QString& text) {
        const auto parsed = JSONValue::parse(text);
        if (!parsed || parsed->kind() != JSONValue::Kind::Object) return;
        const JSONObject m = parsed->members();
        received.append(m);
        const QString type = m.value("type").string().value_or(QString());
        const JSONValue id = m.value("id");
        if (type == "auth") {
            const bool ok = m.value("access_token") == JSONValue(token);
            client->sendTextMessage(ok ? QStringLiteral("{\"type\":\"auth_ok\"}") : QStringLiteral("{\"type\":\"auth_invalid\"}"));
            return;
        }
        if (silent.contains(type)) return;
        if (type == "get_states") return reply(client, id, true, states);
        if (type == "subscribe_events") return reply(client, id, true, JSONValue());
        if (type == "config/entity_registry/list") return reply(client, id, true, entities);
        if (type == "config/device_registry/list") return reply(client, id, true, devices);
        if (type == "config/area_registry/list") return reply(client, id, true, areas);
        if (type == "get_services") return reply(client, id, true, services);
        if (type == "call_service") {
            calls.append(m);
            return reply(client, id, true, JSONArray{});
        }
        reply(client, id, false, "Unknown command.");
    }

    LocalHTTP::Reply answerRest(const LocalHTTP::Seen& seen) {
        if (seen.headers.value("authorization") != "Bearer " + token.toUtf8()) return {401, "{\"message\":\"no\"}"};
        const QByteArray path = seen.path;
        const auto json = [](const JSONValue& v) { return LocalHTTP::Reply{200, v.write().value_or("null")}; };
        if (seen.method == "GET" && path == "/api/states") return json(states);
        if (seen.method == "GET" && path.startsWith("/api/states/")) {
            const QString id = QUrl::fromPercentEncoding(path.mid(12));
            for (const JSONValue& s : states)
                if (s.member("entity_id") == JSONValue(id)) return json(s);
            return {404, "{\"message\":\"Entity not found.\"}"};
        }
        if (seen.method == "GET" && path == "/api/services") {
            JSONArray out;
            for (auto it = services.cbegin(); it != services.cend(); ++it)
                out.append(JSONValue::object({{"domain", it.key()}, {"services", it.value()}}));
            return json(out);
        }
        if (seen.method == "POST" && path.startsWith("/api/services/")) return json(JSONArray{});
        return {404, "{}"};
    }

    QWebSocketServer ws_;
    QList<QWebSocket*> clients_;
};

// Timers that run only when the test moves the clock, and remember each delay asked for.
class RecordingTimers : public FakeTimers {
public:
    QList<double> delays; // seconds
    int after(double seconds, std::function<void()> action) override {
        delays.append(seconds);
        return FakeTimers::after(seconds, std::move(action));
    }
};

} // namespace vetra::test
