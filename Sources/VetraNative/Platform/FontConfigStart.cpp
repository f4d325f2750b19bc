#include "VetraNative/Platform/FontConfigStart.h"

#include "VetraCore/Support/SerialQueue.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <utility>

namespace vetra::FontConfigStart {
namespace {

std::unique_ptr<SerialQueue>& queue() {
    static std::unique_ptr<SerialQueue> value;
    return value;
}

bool& begun() {
    static bool value = false;
    return value;
}

} // namespace

void begin() {
    beginWith([] { FcInit(); });
}

void beginThen(std::function<void()> after) {
    beginWith([after = std::move(after)] {
        FcInit();
        if (after) after();
    });
}

void beginWith(std::function<void()> load) {
    if (begun()) return;
    begun() = true;
    queue() = std::make_unique<SerialQueue>(QStringLiteral("app.pindle.fontconfig"));
    queue()->async(std::move(load));
}

void await() {
    if (!queue()) return;
    // The load reads local files only; the wait is bounded all the same, as finish's is.
    queue()->finish(10000);
    queue().reset();
}

bool pending() { return queue() != nullptr; }

void resetForTesting() {
    await();
    begun() = false;
}

} // namespace vetra::FontConfigStart
