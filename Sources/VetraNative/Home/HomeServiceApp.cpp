#include "VetraNative/Home/HomeService.h"

#include "VetraNative/Home/HomeCardModel.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Support/URLSessionHTTP.h"

namespace vetra {

HomeService& HomeService::shared() {
    static HomeService* service = [] {
        Deps d;
        d.credential = [](const QString& key) { return ConnectionsHub::shared().vault().get(key); };
        d.store = &VetraStore::shared();
        d.http = &URLSessionHTTP::shared();
        d.log = [](const QString& line) { VLOG(line); };
        return new HomeService(std::move(d));
    }();
    return *service;
}

HomeCardModel& HomeCardModel::shared() {
    static HomeCardModel* card = [] {
        VetraStore& store = VetraStore::shared();
        const auto stored = store.value(viewKey);
        return new HomeCardModel(HomeService::shared(), store, viewFrom(stored ? stored->string() : std::nullopt));
    }();
    return *card;
}

} // namespace vetra
