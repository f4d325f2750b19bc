#pragma once

#include "VetraCore/Mail/MailModel.h"

#include <QString>

#include <exception>
#include <optional>

namespace vetra {

// The facts the mail state is decided from.
struct MailStateInput {
    bool demo = false;
    bool configured = false;
    bool connected = false;
    std::optional<MailProblem> problem;
    std::optional<QString> account;
};

struct MailState {
    MailSource source = MailSource::none;
    MailConnection connection = MailConnection::not_connected;
    QString account;
    std::optional<MailProblem> problem;
    bool canRead = false;
    bool operator==(const MailState&) const = default;
};

// Where mail is read from, how the connection stands and which problem sentence to show.
namespace MailStateRule {

MailState state(const MailStateInput& input);
MailProblem problemOf(GmailFailureKind kind, const std::optional<QString>& detail);
// A Gmail error gives its kind's sentence; any other error is "unknown" with its own sentence,
// at most 200 UTF-16 units.
MailProblem problemFrom(const std::exception_ptr& error);

} // namespace MailStateRule

} // namespace vetra
