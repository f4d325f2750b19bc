#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace vetra::test {

// A stand-in for a desktop service on the private session bus: a connection of its own (so the
// code under test meets it as another program) that owns the service's name and serves the
// stand-in's slots at the service's path. A stand-in derives from it, names its interface
// with Q_CLASSINFO("D-Bus Interface", ...) and calls serve(); the name, the object and the
// connection go with it.
class BusStandIn : public QObject {
public:
    BusStandIn(QString connection, QString service, QString path)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection)),
          connection_(std::move(connection)), service_(std::move(service)), path_(std::move(path)) {}
    ~BusStandIn() override {
        bus.unregisterService(service_);
        bus.unregisterObject(path_);
        QDBusConnection::disconnectFromBus(connection_);
    }

    // Takes the name and serves the slots; false when the bus refused either.
    bool serve() { return bus.registerObject(path_, this, QDBusConnection::ExportAllSlots) && bus.registerService(service_); }

    // Sends a signal from the stand-in's connection (at its own path unless another is given).
    void signal(const QString& interface, const QString& name, const QVariantList& args, const QString& path = {}) {
        QDBusMessage m = QDBusMessage::createSignal(path.isEmpty() ? path_ : path, interface, name);
        m.setArguments(args);
        bus.send(m);
    }

    QDBusConnection bus;

private:
    QString connection_;
    QString service_;
    QString path_;
};

} // namespace vetra::test
