#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vetra {

// An error that is one finished sentence for the user: whoever catches it shows or speaks the
// message unchanged (what() is the same text in UTF-8, so describeError gives it back too).
class Plain : public std::exception {
public:
    explicit Plain(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.constData(); }
    bool operator==(const Plain& other) const { return message_ == other.message_; }

private:
    QString message_;
    QByteArray what_;
};

} // namespace vetra
