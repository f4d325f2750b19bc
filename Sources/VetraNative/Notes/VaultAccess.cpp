#include "VetraNative/Notes/VaultAccess.h"

#include "VetraCore/Store/VetraStore.h"

namespace vetra {

VaultAccess::VaultAccess(VetraStore& store) : store_(store) {}

bool VaultAccess::isProtected(const QString&) const { return false; }

bool VaultAccess::isGranted(const QString&) const { return true; }

bool VaultAccess::canRead(const QString& path) const { return !isProtected(path) || isGranted(path); }

bool VaultAccess::remember(const QString&) { return true; }

void VaultAccess::forget() {
    store_.write({{QStringLiteral("vaultAccess"), JSONValue()}});
}

} // namespace vetra
