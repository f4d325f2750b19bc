#include "VetraCore/Panel/WheelTrace.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Env.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace vetra {

namespace {

bool tooBig(std::optional<qint64> size) { return size && *size > WheelTrace::capBytes; }

} // namespace

QString WheelTrace::path() {
    // Relative values are ignored, as the base-directory convention asks.
    QString base = Env::value(QStringLiteral("XDG_STATE_HOME")).value_or(QString());
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Pindle/wheel.log");
}

QString WheelTrace::dateText(const QDateTime& now) {
    return now.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString WheelTrace::doubleText(double d) {
    QString text = shortestDoubleText(d);
    bool plain = true;
    for (QChar c : text)
        if (!(c.isDigit() || c == QLatin1Char('-')))
            plain = false;
    if (plain)
        text += QStringLiteral(".0");
    return text;
}

WheelTrace::Write WheelTrace::note(const QString& text, const QDateTime& now,
                                   std::optional<qint64> fileSize) const {
    return {dateText(now) + QLatin1Char(' ') + text + QLatin1Char('\n'), tooBig(fileSize)};
}

std::optional<WheelTrace::Write> WheelTrace::miss(const QString& text, const QPointF& at,
                                                  uint phase, uint momentumPhase,
                                                  const QDateTime& now, double clockS,
                                                  std::optional<qint64> fileSize) {
    if (clockS - lastMissAt_ <= missGapS)
        return std::nullopt;
    lastMissAt_ = clockS;
    const QString line = dateText(now) + QLatin1Char(' ') + text + QStringLiteral(" at (")
                         + doubleText(at.x()) + QStringLiteral(", ") + doubleText(at.y())
                         + QStringLiteral(") phase ") + QString::number(phase) + QLatin1Char('/')
                         + QString::number(momentumPhase) + QLatin1Char('\n');
    return Write{line, tooBig(fileSize)};
}

void WheelTrace::apply(const QString& path, const Write& write) {
    const QByteArray file = QFile::encodeName(path);
    if (write.restart)
        ::unlink(file.constData());
    makePrivateFolder(QFileInfo(path).absolutePath());
    const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray bytes = write.line.toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
}

std::optional<qint64> WheelTrace::sizeOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

} // namespace vetra
