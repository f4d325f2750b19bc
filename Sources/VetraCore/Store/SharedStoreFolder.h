#pragma once

#include <QString>

namespace vetra {

// Points the application's store (VetraStore::shared()) at the file in `dir`: what it held is
// forgotten and the next access reads that file; its listeners stay subscribed, so whatever
// keeps the store's reference or a subscription keeps working. The app never moves its store:
// this lets a test program give each case a store of its own while every case runs in one
// process (Tests/Support/TestStore.h).
void moveSharedStore(const QString& dir);

} // namespace vetra
