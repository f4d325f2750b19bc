#include "VetraCore/Store/StoreMigrations.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Older store files are brought up to date before any feature reads its settings.
    const QStringList applied = vetra::StoreMigrations::run(vetra::VetraStore::shared());
    if (!applied.isEmpty()) VLOG(QStringLiteral("store migrations: ") + applied.join(QStringLiteral("; ")));
    return 0;
}
