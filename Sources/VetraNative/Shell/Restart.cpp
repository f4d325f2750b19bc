#include "VetraNative/Shell/Restart.h"

#include "VetraNative/Shell/Installation.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace vetra::Restart {

namespace {
bool& restartAsked() {
    static bool asked = false;
    return asked;
}
} // namespace

void request() {
    restartAsked() = true;
    QCoreApplication::quit();
}

bool requested() { return restartAsked(); }

QString program() { return Installation::current().program; }

QString execAgain(const QString& path, const QStringList& arguments) {
    const QByteArray file = QFile::encodeName(path);
    std::vector<QByteArray> kept;
    kept.reserve(size_t(arguments.size()));
    for (const QString& a : arguments) kept.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : kept) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(file.constData(), argv.data());
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace vetra::Restart
