#include "VetraNative/Platform/GioStart.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include <mutex>

namespace vetra {

void GioStart::prime() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_type_ensure(G_TYPE_SETTINGS);
        g_type_ensure(G_TYPE_DESKTOP_APP_INFO);
        g_type_ensure(G_TYPE_FILE_MONITOR);
        // Loads the GIO modules (the settings backends and the file system ones among them).
        (void)g_vfs_get_default();
        (void)g_settings_schema_source_get_default();
        g_object_unref(g_settings_backend_get_default());
        // The file monitor of the local disk, as the desktop's app list uses for its folders.
        GFile* folder = g_file_new_for_path(g_get_user_data_dir());
        if (GFileMonitor* monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_NONE, nullptr, nullptr))
            g_object_unref(monitor);
        g_object_unref(folder);
    });
}

} // namespace vetra
