#pragma once

#include <QString>

namespace vetra {

// The login user as the system's user database knows them.
namespace LoginUser {
// The full name of the account (the first field of its GECOS entry); empty when none is set.
QString fullName();
} // namespace LoginUser

} // namespace vetra
