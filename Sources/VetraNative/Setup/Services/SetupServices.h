#pragma once

#include <QString>

namespace vetra::SetupServices {

// What a setup row says while the service it would change is not part of this build.
inline const QString notInThisBuild = QStringLiteral("Not in this build yet.");

} // namespace vetra::SetupServices
