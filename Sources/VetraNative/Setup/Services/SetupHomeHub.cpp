#include "VetraNative/Setup/Services/SetupHomeHub.h"

#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Setup/SetupModel.h"

namespace vetra::SetupHomeHub {

bool demoHome(const SetupModel& model) {
    const HomeService* home = model.home.data();
    return home && home->demoEnabled();
}

std::optional<Setup::AlexaFact> alexa(const SetupModel& model) {
    const HomeService* home = model.home.data();
    if (!home || !home->alexa()) return std::nullopt;
    const AlexaView& view = *home->alexa();
    Setup::AlexaFact fact;
    switch (view.state) {
    case AlexaState::noHub: fact.state = Setup::AlexaState::noHub; break;
    case AlexaState::hubOffline: fact.state = Setup::AlexaState::hubOffline; break;
    case AlexaState::notFound: fact.state = Setup::AlexaState::notFound; break;
    case AlexaState::ready: fact.state = Setup::AlexaState::ready; break;
    }
    if (view.integration)
        fact.integration = *view.integration == AlexaIntegration::alexaMedia ? Setup::AlexaIntegration::alexaMedia
                                                                           : Setup::AlexaIntegration::alexaDevices;
    fact.devices = view.devices.size();
    fact.routines = view.routines.size();
    fact.message = view.message;
    return fact;
}

} // namespace vetra::SetupHomeHub
