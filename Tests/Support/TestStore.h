#pragma once

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Store/SharedStoreFolder.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"

#include <QFileInfo>

#include <optional>

namespace vetra::test {

// A fresh, empty application store for one case, while every case of the program shares one
// process: a data folder of its own, named by VETRA_DATA_DIR for whatever else reads the data
// folder, and VetraStore::shared() moved into it. Both go back where they were when the object
// goes, so the next case starts from the program's own folder again.
class ScopedTestStore {
public:
    ScopedTestStore() : previous_(QFileInfo(VetraStore::shared().file()).path()) {
        env_.emplace("VETRA_DATA_DIR", dir_.path().toUtf8());
        Env::resetForTesting();
        moveSharedStore(dir_.path());
    }
    ~ScopedTestStore() {
        moveSharedStore(previous_);
        env_.reset();
        Env::resetForTesting();
    }
    ScopedTestStore(const ScopedTestStore&) = delete;
    ScopedTestStore& operator=(const ScopedTestStore&) = delete;

    const TempDir& dir() const { return dir_; }
    QString path() const { return dir_.path(); }
    VetraStore& store() const { return VetraStore::shared(); }

private:
    TempDir dir_;
    QString previous_;
    std::optional<ScopedEnv> env_;
};

} // namespace vetra::test
