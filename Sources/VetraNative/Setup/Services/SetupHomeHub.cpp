#include "VetraNative/Setup/Services/SetupHomeHub.h"

#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Setup/SetupModel.h"

namespace vetra::SetupHomeHub {

bool demoHome(const SetupModel& model) {
    const HomeService* home = model.home.data();
    return home && home->demoEnabled();
}

} // namespace vetra::SetupHomeHub
