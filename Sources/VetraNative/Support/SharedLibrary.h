#pragma once

#include <QByteArray>
#include <QString>

namespace vetra {

// An optional system library opened when the service that needs it first starts, not at exec:
// dlopen of its versioned name (the SONAME, "libnotmuch.so.5"), then dlsym of each function the
// service calls. A service keeps its functions in a table of pointers typed with decltype of
// the system header's own declarations, so a changed signature fails to compile.
//
// A library that opened with every function found stays open for the process: the libraries
// behind these services register types and exit handlers that must not be unloaded.
class SharedLibrary {
public:
    explicit SharedLibrary(QByteArray soname);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Looks `name` up into `slot` (left null, and the library no longer whole, when absent).
    template <class Fn> void bind(Fn*& slot, const char* name) { slot = reinterpret_cast<Fn*>(lookup(name)); }

    // True when the library opened and every function bound so far was found; from then on the
    // library stays open.
    bool whole();
    // Why not, for the log: the loader's own words.
    const QString& problem() const { return problem_; }
    const QByteArray& soname() const { return soname_; }

private:
    void* lookup(const char* name);

    QByteArray soname_;
    void* handle_ = nullptr;
    bool kept_ = false;
    QString problem_;
};

} // namespace vetra

// Declares one table slot per listed function, typed as the header declares it. Used as
// `struct Calls { LIST(VETRA_LIBRARY_SLOT) };` with `#define LIST(X) X(fn_a) X(fn_b)`.
#define VETRA_LIBRARY_SLOT(fn) decltype(&::fn) fn = nullptr;
// Binds one listed function; used inside a loader whose SharedLibrary is named `library` and
// whose table is named `calls`: `LIST(VETRA_LIBRARY_BIND)`.
#define VETRA_LIBRARY_BIND(fn) library.bind(calls.fn, #fn);
