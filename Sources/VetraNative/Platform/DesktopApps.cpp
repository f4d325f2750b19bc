#include "VetraNative/Platform/DesktopApps.h"

#include <QFileInfo>

#include "VetraNative/Platform/GioCalls.h"

namespace vetra {

namespace desktopappsdetail {

// "Visual Studio Code" and "visual-studio-code" compare alike.
QString folded(const QString& text) {
    QString out;
    for (const QChar c : text.toCaseFolded())
        if (c.isLetterOrNumber()) out.append(c);
    return out;
}

QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

} // namespace desktopappsdetail

using namespace desktopappsdetail;

std::optional<DesktopApps::Entry> DesktopApps::match(const QList<Entry>& entries, const QString& name) {
    const QString want = folded(name);
    if (want.isEmpty()) return std::nullopt;
    const auto first = [&](const std::function<bool(const Entry&)>& test) -> std::optional<Entry> {
        for (const Entry& e : entries)
            if (test(e)) return e;
        return std::nullopt;
    };
    if (auto e = first([&](const Entry& e) { return folded(e.name) == want; })) return e;
    if (auto e = first([&](const Entry& e) {
            return folded(QFileInfo(e.id).completeBaseName()) == want || folded(QFileInfo(e.executable).fileName()) == want;
        }))
        return e;
    if (auto e = first([&](const Entry& e) { return folded(e.genericName) == want; })) return e;
    return first([&](const Entry& e) { return folded(e.name).startsWith(want); });
}

QList<DesktopApps::Entry> GioDesktopApps::entries() {
    QList<Entry> out;
    if (!GioLib::load()) return out;
    GList* all = gio().g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        if (!gio().g_app_info_should_show(info)) continue;
        Entry e;
        e.id = utf8(gio().g_app_info_get_id(info));
        e.name = utf8(gio().g_app_info_get_display_name(info));
        e.executable = utf8(gio().g_app_info_get_executable(info));
        e.command = utf8(gio().g_app_info_get_commandline(info));
        if (const GType type = gio().g_desktop_app_info_get_type(); gioIs(info, type))
            e.genericName = utf8(gio().g_desktop_app_info_get_generic_name(gioAs<GDesktopAppInfo>(info, type)));
        if (!e.id.isEmpty()) out.append(e);
    }
    g_list_free_full(all, gio().g_object_unref);
    return out;
}

namespace desktopappsdetail {

bool launchApp(GAppInfo* app) {
    if (!app) return false;
    GError* error = nullptr;
    const bool ok = gio().g_app_info_launch(app, nullptr, nullptr, &error);
    g_clear_error(&error);
    gio().g_object_unref(app);
    return ok;
}

} // namespace desktopappsdetail

bool GioDesktopApps::launch(const QString& id) {
    if (!GioLib::load()) return false;
    const QByteArray name = id.toUtf8();
    GDesktopAppInfo* info = gio().g_desktop_app_info_new(name.constData());
    return launchApp(reinterpret_cast<GAppInfo*>(info));
}

bool GioDesktopApps::launchSchemeHandler(const QString& scheme) {
    if (!GioLib::load()) return false;
    const QByteArray bytes = scheme.toUtf8();
    return launchApp(gio().g_app_info_get_default_for_uri_scheme(bytes.constData()));
}

} // namespace vetra
