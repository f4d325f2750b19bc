#pragma once

#include "Support/TempDir.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace vetra::test {

// A self-signed certificate for 127.0.0.1, made afresh by `openssl req` in a temporary folder,
// for servers in the test process that speak TLS the way a hub with its own certificate does.
class SelfSigned {
public:
    SelfSigned() {
        const QString key = dir_.path() + QStringLiteral("/key.pem");
        const QString cert = dir_.path() + QStringLiteral("/cert.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        openssl.waitForFinished(60000);
        QFile k(key), c(cert);
        if (k.open(QIODevice::ReadOnly)) key_ = QSslKey(k.readAll(), QSsl::Rsa);
        if (c.open(QIODevice::ReadOnly)) certificate_ = QSslCertificate(c.readAll());
    }

    bool ok() const { return !key_.isNull() && !certificate_.isNull(); }
    const QSslCertificate& certificate() const { return certificate_; }
    // The SHA-256 of the certificate's DER form: what a user pins.
    QByteArray sha256() const { return QCryptographicHash::hash(certificate_.toDer(), QCryptographicHash::Sha256); }
    // A server side configuration that presents this certificate.
    QSslConfiguration serverConfiguration() const {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(certificate_);
        c.setPrivateKey(key_);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        return c;
    }

private:
    TempDir dir_;
    QSslKey key_;
    QSslCertificate certificate_;
};

} // namespace vetra::test
