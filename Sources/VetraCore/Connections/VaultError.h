#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vetra {

// Thrown by secret slots, by keyring access and by vault writes; carries the sentence shown
// to the user.
class VaultError : public std::exception {
public:
    enum class Kind { saveFailed, locked, pending, silent };

    static VaultError saveFailed(const QString& message) { return VaultError(Kind::saveFailed, message); }
    static VaultError locked() { return VaultError(Kind::locked, QString()); }
    static VaultError pending() { return VaultError(Kind::pending, QString()); }
    // The first read is still under way long past the time a keyring takes to answer.
    static VaultError silent() { return VaultError(Kind::silent, QString()); }

    Kind kind() const { return kind_; }
    // The failure's own message (saveFailed only).
    const QString& message() const { return message_; }
    // The sentence for the user.
    QString description() const;
    const char* what() const noexcept override { return what_.constData(); }

    friend bool operator==(const VaultError& a, const VaultError& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::saveFailed || a.message_ == b.message_);
    }

private:
    VaultError(Kind kind, QString message);
    Kind kind_;
    QString message_;
    QByteArray what_;
};

} // namespace vetra
