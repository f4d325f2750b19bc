#pragma once

#include <QString>
#include <QStringList>

namespace vetra {

// A part of the app built as a module of its own, "pindle-<name>.so", and opened when its
// feature first starts: the Qt modules only that part uses (Qt WebSockets with Qt Network under
// it, Qt Positioning, Qt TextToSpeech, Qt SVG) then load on first use, not at exec. The module
// and the program come from one build, so a module's entry hands out an object (or a picture)
// behind a plain C++ interface of the feature's own; no QObject type crosses, and the module
// reaches no symbol of the program.
//
// A module is looked for only where the app puts it, found from the program's own path and
// never from the environment: beside the program (the build folder), then in the app's library
// folder under the prefix it is installed in (<prefix>/bin/pindle → <prefix>/<libdir>/pindle).
// A module that opened with its entry found stays open for the process. Any thread.
namespace OnUseModule {

// The entry `symbol` of module `name` ("speech" for pindle-speech.so), typed as `Fn`, or null
// with `problem` set to why (for the log).
template <class Fn> Fn* entry(const char* name, const char* symbol, QString* problem = nullptr);

// The folders looked in, first first.
QStringList folders();
// Another folder to look in before the others: the test programs' way to the modules of the
// build they were built with.
void addFolder(const QString& folder);

void* lookup(const char* name, const char* symbol, QString* problem);

} // namespace OnUseModule

template <class Fn> Fn* OnUseModule::entry(const char* name, const char* symbol, QString* problem) {
    return reinterpret_cast<Fn*>(lookup(name, symbol, problem));
}

} // namespace vetra

// Marks a module's entry as the one symbol it shows the loader (modules are built with hidden
// visibility).
#define VETRA_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
