#include "VetraCore/Notes/NotesFolder.h"

#include "VetraCore/Notes/VaultRules.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace vetra::NotesFolder {

int make(const QString& vault) {
    const QString notes = VaultRules::notesFolder(vault);
    for (const QString& folder : {VaultRules::parentOf(notes), notes}) {
        const QByteArray path = QFile::encodeName(folder);
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return errno;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) return ELOOP;
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
    return 0;
}

} // namespace vetra::NotesFolder
