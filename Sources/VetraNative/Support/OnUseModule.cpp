#include "VetraNative/Support/OnUseModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>

#ifndef VETRA_MODULES_FROM_PROGRAM
#error "VETRA_MODULES_FROM_PROGRAM: the installed module folder relative to the program's"
#endif

namespace vetra {

namespace {

struct Opened {
    void* handle = nullptr; // never closed: a module's Qt types and plug-ins outlive any caller
    QString problem;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

QStringList& extraFolders() {
    static QStringList folders;
    return folders;
}

// The program's own folder. QCoreApplication reads /proc/self/exe, so a link to the program or
// a changed argv[0] cannot point the app at another folder.
QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QStringList OnUseModule::folders() {
    QStringList out;
    {
        std::lock_guard guard(lock());
        out = extraFolders();
    }
    const QString program = programFolder();
    if (!program.isEmpty()) {
        out << program;
        out << QDir::cleanPath(QDir(program).filePath(QStringLiteral(VETRA_MODULES_FROM_PROGRAM)));
    }
    return out;
}

void OnUseModule::addFolder(const QString& folder) {
    std::lock_guard guard(lock());
    if (!extraFolders().contains(folder)) extraFolders().prepend(folder);
}

void* OnUseModule::lookup(const char* name, const char* symbol, QString* problem) {
    const QString file = QStringLiteral("pindle-%1.so").arg(QString::fromUtf8(name));
    const QStringList places = folders();
    std::lock_guard guard(lock());
    // One try per module and process: a module that is missing stays missing, and a feature
    // that asks again does not walk the disk again.
    static std::map<QString, Opened> opened;
    auto it = opened.find(file);
    if (it == opened.end()) {
        Opened found;
        bool there = false;
        for (const QString& folder : places) {
            const QFileInfo candidate(QDir(folder).filePath(file));
            if (!candidate.isFile()) continue;
            there = true;
            // RTLD_LOCAL: the module's symbols are reached only through its entry.
            const QByteArray path = QFile::encodeName(candidate.absoluteFilePath());
            found.handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
            if (!found.handle) {
                const char* why = ::dlerror();
                found.problem = QString::fromUtf8(why ? why : "could not be opened");
            }
            break;
        }
        if (!there)
            found.problem = file + QStringLiteral(" is in none of ") + places.join(QStringLiteral(", "));
        it = opened.emplace(file, std::move(found)).first;
    }
    const Opened& module = it->second;
    void* entry = nullptr;
    if (module.handle) {
        ::dlerror();
        entry = ::dlsym(module.handle, symbol);
    }
    if (!entry && problem)
        *problem = !module.problem.isEmpty() ? module.problem
                                             : file + QStringLiteral(" has no ") + QString::fromUtf8(symbol);
    return entry;
}

} // namespace vetra
