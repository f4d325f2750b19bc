#pragma once

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include "VetraNative/Platform/GioLib.h"
#include "VetraNative/Support/SharedLibrary.h"

// Every function of GIO and GObject the app calls (the types behind GIO's cast and check
// macros too). GLib's own functions are called directly: Qt's core already loads GLib.
#define VETRA_GIO_CALLS(X)                                                                                   \
    X(g_app_info_get_all)                                                                                    \
    X(g_app_info_get_commandline)                                                                            \
    X(g_app_info_get_default_for_uri_scheme)                                                                 \
    X(g_app_info_get_display_name)                                                                           \
    X(g_app_info_get_executable)                                                                             \
    X(g_app_info_get_id)                                                                                     \
    X(g_app_info_launch)                                                                                     \
    X(g_app_info_launch_default_for_uri)                                                                     \
    X(g_app_info_launch_uris)                                                                                \
    X(g_app_info_should_show)                                                                                \
    X(g_bus_get_sync)                                                                                        \
    X(g_bus_unwatch_name)                                                                                    \
    X(g_bus_watch_name_on_connection)                                                                        \
    X(g_cancellable_cancel)                                                                                  \
    X(g_cancellable_new)                                                                                     \
    X(g_dbus_connection_call_sync)                                                                           \
    X(g_dbus_connection_new_for_address_sync)                                                                \
    X(g_dbus_error_quark)                                                                                    \
    X(g_dbus_proxy_get_object_path)                                                                          \
    X(g_desktop_app_info_get_generic_name)                                                                   \
    X(g_desktop_app_info_get_type)                                                                           \
    X(g_desktop_app_info_new)                                                                                \
    X(g_file_monitor_directory)                                                                              \
    X(g_file_monitor_get_type)                                                                               \
    X(g_file_new_for_path)                                                                                   \
    X(g_io_error_quark)                                                                                      \
    X(g_object_get_data)                                                                                     \
    X(g_object_ref)                                                                                          \
    X(g_object_set_data_full)                                                                                \
    X(g_object_unref)                                                                                        \
    X(g_settings_backend_get_default)                                                                        \
    X(g_settings_get_boolean)                                                                                \
    X(g_settings_get_type)                                                                                   \
    X(g_settings_new)                                                                                        \
    X(g_settings_schema_has_key)                                                                             \
    X(g_settings_schema_source_get_default)                                                                  \
    X(g_settings_schema_source_lookup)                                                                       \
    X(g_settings_schema_unref)                                                                               \
    X(g_signal_connect_data)                                                                                 \
    X(g_signal_handlers_disconnect_matched)                                                                  \
    X(g_type_check_instance_cast)                                                                            \
    X(g_type_check_instance_is_a)                                                                            \
    X(g_type_ensure)                                                                                         \
    X(g_vfs_get_default)

namespace vetra {

// The table `GioLib::load()` opens.
struct GioLib::Calls {
    VETRA_GIO_CALLS(VETRA_LIBRARY_SLOT)
};

// The functions of a load that succeeded: callers check `GioLib::load()` first.
inline const GioLib::Calls& gio() { return *GioLib::load(); }

// GObject's macros of the same names, over the opened functions.
template <class T> void gioClear(T** object) {
    if (T* o = *object) {
        *object = nullptr;
        gio().g_object_unref(o);
    }
}
inline gulong gioConnect(gpointer instance, const char* signal, GCallback handler, gpointer data) {
    return gio().g_signal_connect_data(instance, signal, handler, data, nullptr, GConnectFlags(0));
}
inline gulong gioConnectSwapped(gpointer instance, const char* signal, GCallback handler, gpointer data) {
    return gio().g_signal_connect_data(instance, signal, handler, data, nullptr, G_CONNECT_SWAPPED);
}
inline guint gioDisconnectAll(gpointer instance, gpointer data) {
    return gio().g_signal_handlers_disconnect_matched(instance, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
}
// A checked cast, as the libraries' own cast macros make it.
template <class T> T* gioAs(gpointer object, GType type) {
    return reinterpret_cast<T*>(gio().g_type_check_instance_cast(static_cast<GTypeInstance*>(object), type));
}
inline bool gioIs(gpointer object, GType type) {
    return object && gio().g_type_check_instance_is_a(static_cast<GTypeInstance*>(object), type);
}

} // namespace vetra
