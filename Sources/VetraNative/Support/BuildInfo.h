#pragma once

#include <QString>

namespace vetra {

// The running copy's version and build number, fixed when it was built (from the project's
// version: major.minor.patch, then the build number).
namespace BuildInfo {
// "0.2.3"; "dev" when the build carries none.
QString version();
// The build number as written; empty when the build carries none.
QString buildText();
// The build number; 0 when the build carries none or it is not a number.
qint64 build();
// A build number's text as a decimal integer with an optional sign; 0 when it is empty or
// not a number.
qint64 parseBuild(const QString& text);
// The app's name and version as the user reads them, then the build number when there is
// one: "Pindle 1.4.2 (build 57)", "Pindle development build".
QString line(const QString& version, const QString& build);
QString line();
// The ELF section that holds "pindle-build <version> <build number>" in every program of
// the app, so one copy can tell which build another copy's program is.
inline constexpr const char* noteSection = "pindle_build";
inline constexpr const char* notePrefix = "pindle-build ";
} // namespace BuildInfo

} // namespace vetra
