// The keymap table against the desktops' own default keys, where their files are installed:
// Openbox's rc.xml, Xfce's default keyboard shortcuts and the GNOME schemas. Every key the
// table names for a desktop is bound in that desktop's files, every key with a modifier bound
// there is in the table, and none of the app's own defaults is bound there. A desktop whose
// files are not on this machine is skipped, and says which files.
#include "VetraCore/Shortcuts/ClashTable.h"
#include "VetraCore/Shortcuts/Shortcuts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <functional>

using namespace vetra;
namespace S = vetra::Shortcuts;

namespace {

// A key as the desktops write it (X keysym names) in this app's accelerator form; none for
// keys no global shortcut here can be (keypad, media and Print keys).
std::optional<QString> keyWord(const QString& keysym) {
    static const QHash<QString, QString> named{
        {QStringLiteral("space"), QStringLiteral("Space")},     {QStringLiteral("Page_Up"), QStringLiteral("PageUp")},
        {QStringLiteral("Prior"), QStringLiteral("PageUp")},     {QStringLiteral("Page_Down"), QStringLiteral("PageDown")},
        {QStringLiteral("Next"), QStringLiteral("PageDown")},    {QStringLiteral("Above_Tab"), QStringLiteral("`")},
        {QStringLiteral("grave"), QStringLiteral("`")},          {QStringLiteral("BackSpace"), QStringLiteral("Backspace")},
        {QStringLiteral("Return"), QStringLiteral("Return")},
    };
    if (const auto it = named.constFind(keysym); it != named.constEnd()) return *it;
    return keysym;
}

// One binding in this app's canonical form, from modifier words and a keysym.
std::optional<QString> canonical(const QStringList& modifiers, const QString& keysym) {
    const auto key = keyWord(keysym);
    if (!key) return std::nullopt;
    return S::normalizeAccelerator((modifiers + QStringList{*key}).join(u'+'));
}

// "C-A-Left", "W-S-Up", "A-space": Openbox's own spelling. A chain of keys ("C-a b") is no
// single key and is left out.
std::optional<QString> openboxKey(const QString& text) {
    if (text.contains(u' ')) return std::nullopt;
    QStringList parts = text.split(u'-');
    const QString keysym = parts.takeLast();
    static const QHash<QString, QString> mods{{QStringLiteral("C"), QStringLiteral("Control")},
                                              {QStringLiteral("A"), QStringLiteral("Alt")},
                                              {QStringLiteral("M"), QStringLiteral("Alt")},
                                              {QStringLiteral("S"), QStringLiteral("Shift")},
                                              {QStringLiteral("W"), QStringLiteral("Command")}};
    QStringList modifiers;
    for (const QString& m : parts) {
        if (!mods.contains(m)) return std::nullopt;
        modifiers << mods.value(m);
    }
    return canonical(modifiers, keysym);
}

// "<Primary><Alt>t", "<Super>Page_Up": GTK's spelling, which Xfce and GNOME write.
std::optional<QString> gtkKey(const QString& text) {
    static const QRegularExpression modifier(QStringLiteral("<([A-Za-z0-9]+)>"));
    static const QHash<QString, QString> mods{
        {QStringLiteral("primary"), QStringLiteral("Control")}, {QStringLiteral("control"), QStringLiteral("Control")},
        {QStringLiteral("ctrl"), QStringLiteral("Control")},    {QStringLiteral("alt"), QStringLiteral("Alt")},
        {QStringLiteral("mod1"), QStringLiteral("Alt")},        {QStringLiteral("shift"), QStringLiteral("Shift")},
        {QStringLiteral("super"), QStringLiteral("Command")},   {QStringLiteral("mod4"), QStringLiteral("Command")}};
    QStringList modifiers;
    qsizetype end = 0;
    for (auto it = modifier.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() != end) return std::nullopt;
        const QString word = m.captured(1).toLower();
        if (!mods.contains(word)) return std::nullopt;
        modifiers << mods.value(word);
        end = m.capturedEnd();
    }
    const QString keysym = text.mid(end);
    if (keysym.isEmpty()) return std::nullopt;
    return canonical(modifiers, keysym);
}

// The keys a desktop binds out of the box, canonical, and the files they came from.
struct Bound {
    QSet<QString> keys;
    QStringList read;
    QStringList missing;
    // Opens one of the desktop's files, noting it as read or, with the package that brings
    // it, as missing.
    bool open(QFile& f, const QString& package) {
        if (f.open(QIODevice::ReadOnly)) {
            read << f.fileName();
            return true;
        }
        missing << f.fileName() + QStringLiteral(" (") + package + u')';
        return false;
    }
};

Bound openbox() {
    Bound b;
    QFile f(QStringLiteral("/etc/xdg/openbox/rc.xml"));
    if (!b.open(f, QStringLiteral("openbox"))) return b;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("keybind"))
            if (const auto key = openboxKey(xml.attributes().value(QStringLiteral("key")).toString())) b.keys << *key;
    return b;
}

Bound xfce() {
    Bound b;
    QFile f(QStringLiteral("/etc/xdg/xfce4/xfconf/xfce-perchannel-xml/xfce4-keyboard-shortcuts.xml"));
    if (!b.open(f, QStringLiteral("xfwm4 or xfce4-settings, libxfce4ui-common"))) return b;
    // The properties under "default" of the commands and of xfwm4; "custom" is the user's.
    QXmlStreamReader xml(&f);
    QStringList names;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("property")) {
            const QString name = xml.attributes().value(QStringLiteral("name")).toString();
            if (names.size() == 2 && names[1] == QLatin1String("default"))
                if (const auto key = gtkKey(name)) b.keys << *key;
            names << name;
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("property")) {
            names.removeLast();
        }
    }
    return b;
}

// The schemas GNOME's default keys come from: the window manager's, mutter's, the shell's and
// the settings daemon's media keys; the distribution's overrides of their defaults on top.
Bound gnome() {
    Bound b;
    const QDir dir(QStringLiteral("/usr/share/glib-2.0/schemas"));
    const QList<std::pair<QString, QString>> schemas{
        {QStringLiteral("org.gnome.desktop.wm.keybindings"), QStringLiteral("gsettings-desktop-schemas")},
        {QStringLiteral("org.gnome.mutter.keybindings"), QStringLiteral("mutter")},
        {QStringLiteral("org.gnome.mutter.wayland.keybindings"), QStringLiteral("mutter")},
        {QStringLiteral("org.gnome.shell.keybindings"), QStringLiteral("gnome-shell")},
        {QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"), QStringLiteral("gnome-settings-daemon")}};
    // Every default of a schema: its keys' <default> lists, then what an override sets.
    QHash<QString, QHash<QString, QString>> defaults;
    static const QRegularExpression item(QStringLiteral("'([^']*)'"));
    for (const auto& [schema, package] : schemas) {
        QFile f(dir.filePath(schema + QStringLiteral(".gschema.xml")));
        if (!b.open(f, package)) continue;
        QXmlStreamReader xml(&f);
        QString id, key;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("schema")) id = xml.attributes().value(QStringLiteral("id")).toString();
            if (xml.name() == QLatin1String("key")) key = xml.attributes().value(QStringLiteral("name")).toString();
            if (xml.name() == QLatin1String("default") && !key.isEmpty()) defaults[id][key] = xml.readElementText();
        }
    }
    for (const QString& name : dir.entryList({QStringLiteral("*.gschema.override")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString section;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) section = line.mid(1, line.size() - 2);
            else if (defaults.contains(section) && line.contains(u'=') && !line.startsWith(u'#'))
                defaults[section][line.section(u'=', 0, 0).trimmed()] = line.section(u'=', 1).trimmed();
        }
    }
    for (const auto& keys : std::as_const(defaults))
        for (const QString& value : keys)
            for (auto it = item.globalMatch(value); it.hasNext();)
                if (const auto key = gtkKey(it.next().captured(1))) b.keys << *key;
    return b;
}

struct Desktop {
    const char* owner; // as the table names it
    std::function<Bound()> read;
};

void PrintTo(const Desktop& desktop, std::ostream* os) { *os << desktop.owner; }

class DesktopKeymaps : public ::testing::TestWithParam<Desktop> {};

} // namespace

TEST_P(DesktopKeymaps, TheTableNamesTheKeysItsOwnFilesBindAndTheAppsDefaultsAreFree) {
    const Desktop& desktop = GetParam();
    const Bound bound = desktop.read();
    if (bound.read.isEmpty())
        GTEST_SKIP() << desktop.owner << "'s default keys are not installed here: " << bound.missing.join(", ").toStdString();
    ASSERT_FALSE(bound.keys.isEmpty()) << "no key read from " << bound.read.join(", ").toStdString();

    // None of the app's global defaults is a key the desktop takes first.
    for (const ShortcutSpec& spec : S::specs()) {
        if (spec.whileOpen) continue;
        const auto key = S::normalizeAccelerator(spec.defaultAccelerator);
        ASSERT_TRUE(key);
        EXPECT_FALSE(bound.keys.contains(*key)) << rawValue(spec.id).toStdString() << "'s default " << key->toStdString()
                                                << " is bound in " << bound.read.join(", ").toStdString();
    }

    // Every key with a modifier the desktop binds is in the table under its name: a key held
    // without one (xfwm4's arrows while it switches windows) is no global grab of its own.
    QStringList unnamed;
    for (const QString& key : bound.keys) {
        if (!key.contains(u'+')) continue;
        bool named = false;
        for (const S::KnownUse& use : S::knownUses(key)) named = named || use.owner == QLatin1String(desktop.owner);
        if (!named) unnamed << key;
    }
    unnamed.sort();
    EXPECT_TRUE(unnamed.isEmpty()) << "the table lacks " << desktop.owner << "'s " << unnamed.join(", ").toStdString()
                                   << ", bound in " << bound.read.join(", ").toStdString();

    // Every key the table names for the desktop is bound there.
    QStringList unbound;
    int named = 0;
    for (const QString& key : S::knownAccelerators())
        for (const S::KnownUse& use : S::knownUses(key))
            if (use.owner == QLatin1String(desktop.owner)) {
                ++named;
                if (!bound.keys.contains(key)) unbound << key + QStringLiteral(" (") + use.does + u')';
            }
    ASSERT_GT(named, 0) << "the table names no key of " << desktop.owner;
    if (!bound.missing.isEmpty()) {
        // Part of the desktop's files is missing: the keys found are checked, and the rest
        // may live in the files that are not here.
        GTEST_SKIP() << named - unbound.size() << " of the table's " << named << " " << desktop.owner
                     << " keys are bound in " << bound.read.join(", ").toStdString()
                     << "; the others are not checked, as these are not installed: "
                     << bound.missing.join(", ").toStdString() << ". Not found: " << unbound.join(", ").toStdString();
    }
    EXPECT_TRUE(unbound.isEmpty()) << desktop.owner << " binds none of " << unbound.join(", ").toStdString() << " in "
                                   << bound.read.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Installed, DesktopKeymaps,
                         ::testing::Values(Desktop{"Openbox", openbox}, Desktop{"Xfce", xfce}, Desktop{"GNOME", gnome}),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.owner); });
