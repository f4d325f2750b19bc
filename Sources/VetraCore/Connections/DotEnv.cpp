#include "VetraCore/Connections/DotEnv.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/JSRegex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vetra::DotEnv {

QMap<QString, QString> parse(const QString& text) {
    static const JSRe line(QStringLiteral("^\\s*([A-Z0-9_]+)\\s*=\\s*(.*?)\\s*$"));
    QMap<QString, QString> out;
    for (QString raw : text.split(QLatin1Char('\n'))) {
        if (raw.endsWith(QLatin1Char('\r'))) raw.chop(1); // files written with CR LF line ends
        qsizetype first = 0;
        while (first < raw.size() && (raw[first] == QLatin1Char(' ') || raw[first] == QLatin1Char('\t')))
            ++first;
        if (first < raw.size() && raw[first] == QLatin1Char('#')) continue;
        const auto m = line.exec(raw);
        if (!m || !(*m)[1]) continue;
        const QString key = *(*m)[1];
        if (out.contains(key)) continue;
        QString value = (*m)[2].value_or(QString());
        if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"')) || value.endsWith(QLatin1Char('\''))) value.chop(1);
        out.insert(key, value);
    }
    return out;
}

QMap<QString, QString> merged(const QMap<QString, QString>& env, const QList<Candidate>& candidates) {
    QMap<QString, QString> out = env;
    for (const Candidate& candidate : candidates) {
        if (!QFileInfo(candidate.path).isFile()) continue;
        QFile file(candidate.path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) continue;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        if (decoder.hasError()) continue;
        const auto values = parse(text);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!candidate.mayNamePrograms && SecretKey::namesProgram(it.key())) continue;
            if (out.value(it.key()).isEmpty()) out.insert(it.key(), it.value());
        }
        break;
    }
    return out;
}

QList<Candidate> candidates(const QMap<QString, QString>& env, const QString& workingDir,
                            const QString& dataDir) {
    QList<Candidate> out;
    const auto named = env.constFind(QStringLiteral("VETRA_ENV_FILE"));
    if (named != env.constEnd() && !named->isEmpty()) out.append({QDir(workingDir).filePath(*named), true});
    out.append({QDir(workingDir).filePath(QStringLiteral(".env")), false});
    out.append({QDir(dataDir).filePath(QStringLiteral(".env")), true});
    return out;
}

QMap<QString, QString> forThisProcess() {
    QMap<QString, QString> env;
    const auto& all = Env::env();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        env.insert(it.key(), it.value());
    return merged(env, candidates(env, QDir::currentPath(), VetraStore::defaultDir()));
}

} // namespace vetra::DotEnv
