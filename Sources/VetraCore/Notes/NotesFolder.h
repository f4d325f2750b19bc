#pragma once

#include <QString>

namespace vetra::NotesFolder {

// Makes "Vetra" and "Vetra/Notes" inside the vault one folder at a time (each new one
// private to the user) and looks at each without following a link: a link planted at either
// name (a synced or shared vault) would take what is written there out of the vault. 0 once
// the notes folder is a real folder, else the error number: ELOOP for a link, ENOTDIR for
// anything else that is not a folder, or what mkdir or lstat said.
int make(const QString& vault);

} // namespace vetra::NotesFolder
