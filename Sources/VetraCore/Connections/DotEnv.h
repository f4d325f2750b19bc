#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace vetra {

// ".env" files: KEY=value lines that complete the process environment for the vault.
namespace DotEnv {

// One candidate file. A file in the working folder may not name programs (see
// SecretKey::namesProgram): those keys of it are skipped.
struct Candidate {
    QString path;
    bool mayNamePrograms = true;
};

// The KEY=value pairs of a file's text; the first definition of a key wins.
QMap<QString, QString> parse(const QString& text);
// The environment completed from the first candidate that reads as UTF-8: its values fill the
// keys the environment lacks or holds empty. Later candidates are not read.
QMap<QString, QString> merged(const QMap<QString, QString>& env, const QList<Candidate>& candidates);
// The candidates of the application: $VETRA_ENV_FILE (relative to `workingDir`), ".env" in the
// working folder, ".env" in the data folder.
QList<Candidate> candidates(const QMap<QString, QString>& env, const QString& workingDir,
                            const QString& dataDir);
// The vault's environment for this process: the process environment completed from the
// candidates above, with the working folder and data folder of this process.
QMap<QString, QString> forThisProcess();

} // namespace DotEnv

} // namespace vetra
