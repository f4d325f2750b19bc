#include "VetraCore/Connections/VaultError.h"

namespace vetra {

VaultError::VaultError(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {
    what_ = description().toUtf8();
}

QString VaultError::description() const {
    switch (kind_) {
    case Kind::saveFailed:
        return QStringLiteral("Could not save credentials: ") + message_;
    case Kind::locked:
        return QStringLiteral(
            "The desktop keyring is not available, so Pindle will not write this key to disk.");
    case Kind::pending:
        return QStringLiteral("Waiting for the desktop keyring.");
    case Kind::silent:
        return QStringLiteral("The desktop keyring is not answering, so the keys kept there could not be read.");
    }
    return QString();
}

} // namespace vetra
