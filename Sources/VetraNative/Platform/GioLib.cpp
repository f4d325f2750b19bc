#include "VetraNative/Platform/GioLib.h"

#include "VetraNative/Platform/GioCalls.h"

#include "VetraCore/Support/Env.h"

#include <atomic>
#include <optional>

namespace vetra {

namespace giolibdetail {

constexpr const char* kGioSoname = "libgio-2.0.so.0";

std::atomic<bool> gioOpened{false};
QString& gioProblem() {
    static QString text;
    return text;
}

// GIO's first work, on the thread of the first load.
void primeGio(const GioLib::Calls& g) {
    g.g_type_ensure(g.g_settings_get_type());
    g.g_type_ensure(g.g_desktop_app_info_get_type());
    g.g_type_ensure(g.g_file_monitor_get_type());
    // Loads the GIO modules (the settings backends and the file system ones among them).
    (void)g.g_vfs_get_default();
    (void)g.g_settings_schema_source_get_default();
    g.g_object_unref(g.g_settings_backend_get_default());
    // The file monitor of the local disk, as the desktop's app list uses for its folders.
    GFile* folder = g.g_file_new_for_path(g_get_user_data_dir());
    if (GFileMonitor* monitor = g.g_file_monitor_directory(folder, G_FILE_MONITOR_NONE, nullptr, nullptr))
        g.g_object_unref(monitor);
    g.g_object_unref(folder);
}

} // namespace giolibdetail

using namespace giolibdetail;

const GioLib::Calls* GioLib::load() {
    // A function-local static: a second thread waits for the first load, priming and all.
    static const std::optional<Calls> table = []() -> std::optional<Calls> {
        SharedLibrary library(kGioSoname);
        Calls calls;
        VETRA_GIO_CALLS(VETRA_LIBRARY_BIND)
        if (!library.whole()) {
            gioProblem() = library.problem();
            VLOG(QStringLiteral("gio: the desktop's app and settings library could not be opened: ") + gioProblem());
            return std::nullopt;
        }
        gioOpened = true;
        primeGio(calls);
        return calls;
    }();
    return table ? &*table : nullptr;
}

bool GioLib::loaded() { return gioOpened; }

QString GioLib::problem() {
    if (!load()) return gioProblem();
    return {};
}

} // namespace vetra
