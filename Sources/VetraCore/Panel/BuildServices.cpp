#include "VetraCore/Panel/BuildServices.h"

#include <array>
#include <cstddef>

namespace vetra::BuildServices {

namespace {

// Every service is absent until it says otherwise.
std::array<bool, 4>& buildServicesPresent() {
    static std::array<bool, 4> present{};
    return present;
}

} // namespace

bool has(BuildService service) {
    const auto i = static_cast<std::size_t>(service);
    return i < buildServicesPresent().size() && buildServicesPresent()[i];
}

void setHas(BuildService service, bool present) {
    const auto i = static_cast<std::size_t>(service);
    if (i < buildServicesPresent().size()) buildServicesPresent()[i] = present;
}

} // namespace vetra::BuildServices
