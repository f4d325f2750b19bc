#include "VetraNative/Platform/X11Uploads.h"

#include <QtGlobal>

namespace vetra {

namespace {
constexpr const char* variable = "QT_XCB_NO_MITSHM";
}

// Through Qt's own environment calls: they hold the lock its threads read the environment under.
X11Uploads::X11Uploads() {
    if (qEnvironmentVariableIsSet(variable)) return;
    ours_ = qputenv(variable, QByteArrayLiteral("1"));
}

void X11Uploads::applied() {
    if (!ours_) return;
    qunsetenv(variable);
    ours_ = false;
}

} // namespace vetra
