#include "VetraNative/Notes/VaultAccess.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Notes/VaultRules.h"
#include "VetraCore/Store/VetraStore.h"

namespace vetra {

VaultAccess::VaultAccess(VetraStore& store, const QString& home)
    : store_(store), home_(VaultRules::resolve(home, home)) {}

bool VaultAccess::isProtected(const QString& path) const { return !VaultGrant::usable(VaultRules::resolve(path, home_)); }

bool VaultAccess::isGranted(const QString& path) const { return VaultGrant::usable(VaultRules::resolve(path, home_)); }

bool VaultAccess::canRead(const QString& path) const { return !isProtected(path) || isGranted(path); }

bool VaultAccess::remember(const QString& folder) {
    VaultGrant::remember(VaultRules::resolve(folder, home_));
    return true;
}

void VaultAccess::forget() {
    VaultGrant::drop();
    store_.write({{QStringLiteral("vaultAccess"), JSONValue()}});
}

} // namespace vetra
