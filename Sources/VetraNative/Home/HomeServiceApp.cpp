#include "VetraNative/Home/HomeService.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraNative/Home/HomeCardModel.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Support/NetworkHTTP.h"

namespace vetra {

HomeService::Deps HomeService::forApp(Connections& hub) {
    Deps d;
    d.credential = [h = &hub](const QString& key) { return h->vault().get(key); };
    d.store = &VetraStore::shared();
    d.http = &NetworkHTTP::shared();
    d.log = [](const QString& line) { VLOG(line); };
    return d;
}

std::unique_ptr<HomeCardModel> HomeCardModel::make(HomeService& service, VetraStore& store) {
    const auto stored = store.value(viewKey);
    return std::make_unique<HomeCardModel>(service, store, viewFrom(stored ? stored->string() : std::nullopt));
}

} // namespace vetra
