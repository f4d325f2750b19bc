#include "VetraNative/Support/SharedLibrary.h"

#include <dlfcn.h>

namespace vetra {

SharedLibrary::SharedLibrary(QByteArray soname) : soname_(std::move(soname)) {
    // An empty name would open the program itself and find whatever it already loaded.
    if (soname_.isEmpty()) {
        problem_ = QStringLiteral("no library named");
        return;
    }
    // RTLD_LOCAL: the functions are reached only through the table, never by another library.
    handle_ = ::dlopen(soname_.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        problem_ = QString::fromUtf8(why ? why : "could not be opened");
    }
}

SharedLibrary::~SharedLibrary() {
    if (handle_ && !kept_) ::dlclose(handle_);
}

void* SharedLibrary::lookup(const char* name) {
    if (!handle_) return nullptr;
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (!found && problem_.isEmpty())
        problem_ = QString::fromUtf8(soname_) + QStringLiteral(" has no ") + QString::fromUtf8(name);
    return found;
}

bool SharedLibrary::whole() {
    kept_ = handle_ && problem_.isEmpty();
    return kept_;
}

} // namespace vetra
