#include "VetraCore/Connections/SecretKey.h"

#include <QStringList>

namespace vetra::SecretKey {

bool namesProgram(const QString& key) {
    static const QStringList exact = {claudeCli,
                                      codexCli,
                                      grokCli,
                                      QStringLiteral("PATH"),
                                      QStringLiteral("SHELL"),
                                      QStringLiteral("EDITOR"),
                                      QStringLiteral("VISUAL"),
                                      QStringLiteral("LD_PRELOAD"),
                                      QStringLiteral("LD_LIBRARY_PATH"),
                                      QStringLiteral("PINDLE_MEDIA_LIB"),
                                      QStringLiteral("PINDLE_APPROVE_BIN")};
    static const QStringList suffixes = {
        QStringLiteral("_CLI_PATH"),   QStringLiteral("_CLI"),     QStringLiteral("_BIN"),
        QStringLiteral("_BIN_PATH"),   QStringLiteral("_BINARY"),  QStringLiteral("_EXE"),
        QStringLiteral("_EXECUTABLE"), QStringLiteral("_COMMAND"), QStringLiteral("_CMD"),
        QStringLiteral("_PROGRAM"),    QStringLiteral("_SHELL")};
    if (exact.contains(key)) return true;
    for (const QString& suffix : suffixes)
        if (key.endsWith(suffix)) return true;
    return false;
}

} // namespace vetra::SecretKey
