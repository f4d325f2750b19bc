#include "VetraCore/Store/DiagnosticsLog.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vetra {

DiagnosticsLog::DiagnosticsLog(QString path, std::function<double()> now)
    : path_(std::move(path)), now_(std::move(now)),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("app.pindle.log"), QThread::LowPriority)) {
    if (!now_) now_ = [] { return Clock::now(); };
}

DiagnosticsLog::~DiagnosticsLog() { settle(); }

QString DiagnosticsLog::defaultPath() {
    const QString state = Env::current(QStringLiteral("XDG_STATE_HOME")).value_or(QString());
    const QString base = state.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state") : state;
    return base + QStringLiteral("/Vetra Native/log.txt");
}

QString DiagnosticsLog::previousPath(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".1.") + info.suffix());
}

QString DiagnosticsLog::clean(const QString& line) {
    QString out = line;
    out.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
    // What reads as a secret is never kept: a bearer or basic credential, a key or token
    // named in a query or a header, a known key's prefix, and any long run of the letters
    // keys and tokens are made of.
    static const QRegularExpression credential(QStringLiteral("(?i)\\b(bearer|basic)\\s+\\S+"));
    out.replace(credential, QStringLiteral("\\1 [hidden]"));
    static const QRegularExpression named(QStringLiteral(
        "(?i)\\b([a-z_-]*(?:key|token|secret|password|auth)[a-z_-]*)(\\s*[=:]\\s*)(?!bearer\\b|basic\\b)[^\\s&,;]+"));
    out.replace(named, QStringLiteral("\\1\\2[hidden]"));
    static const QRegularExpression prefixed(QStringLiteral("\\b(sk-[A-Za-z0-9_-]{6,}|gh[pousr]_[A-Za-z0-9]{6,}|ya29\\.[A-Za-z0-9._-]+|eyJ[A-Za-z0-9._-]{10,})"));
    out.replace(prefixed, QStringLiteral("[hidden]"));
    static const QRegularExpression long_(QStringLiteral("[A-Za-z0-9+_=-]{32,}"));
    out.replace(long_, QStringLiteral("[hidden]"));
    if (out.size() > lineLimit) out = out.left(lineLimit - 1) + QChar(0x2026);
    return out;
}

void DiagnosticsLog::add(const QString& line) {
    const QByteArray bytes = (JSDate::iso(now_()) + QLatin1Char(' ') + clean(line)).toUtf8() + '\n';
    queue_->async([path = path_, bytes] {
        const QFileInfo info(path);
        if (!makePrivateFolder(info.absolutePath())) return;
        QByteArray kept;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) kept = file.read(byteLimit + 1);
        file.close();
        if (kept.size() + bytes.size() > byteLimit && !kept.isEmpty()) {
            // The full file becomes the previous one; the new line begins a fresh file.
            if (!writeFileAtomically(previousPath(path), kept)) return;
            kept.clear();
        }
        writeFileAtomically(path, kept + bytes);
    });
}

void DiagnosticsLog::settle() {
    queue_->sync([] {});
}

} // namespace vetra
