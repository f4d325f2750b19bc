#pragma once

#include <QString>

namespace vetra {

class VetraStore;

// Whether the app may touch a folder of the notes vault. Linux keeps no per-folder grants
// that an app must be given through a file chooser: every folder the user can read counts as
// granted, so nothing is protected, nothing needs choosing, and the grant controls stay
// hidden; `remember` keeps nothing and `forget` only clears the stored access record.
class VaultAccess {
public:
    explicit VaultAccess(VetraStore& store);

    bool isProtected(const QString& path) const;
    bool isGranted(const QString& path) const;
    // isGranted when protected, else true.
    bool canRead(const QString& path) const;
    // After the user chose a folder; true when the grant is kept.
    bool remember(const QString& folder);
    // Drops every grant.
    void forget();

private:
    VetraStore& store_;
};

} // namespace vetra
