#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QSslCertificate>
#include <QSslError>

namespace vetra::hubpin {

// The SHA-256 of a certificate's DER form, what a user pins; empty for no certificate.
inline QByteArray digestOf(const QSslCertificate& certificate) {
    return certificate.isNull() ? QByteArray()
                                : QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
}

// Whether a TLS handshake's errors are all about the pinned certificate.
inline bool pinCovers(const QList<QSslError>& errors, const QByteArray& pin) {
    if (errors.isEmpty()) return false;
    for (const QSslError& e : errors)
        if (digestOf(e.certificate()) != pin) return false;
    return true;
}

} // namespace vetra::hubpin
