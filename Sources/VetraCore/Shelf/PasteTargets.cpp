#include "VetraCore/Shelf/PasteTargets.h"

#include <QSet>

namespace vetra::PasteTargets {

QString storeKey() { return QStringLiteral("pasteTerminals"); }

const QStringList& builtInTerminals() {
    // As the terminals set WM_CLASS on X11 (XWayland included).
    static const QStringList classes{
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),           QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"), QStringLiteral("konsole"),   QStringLiteral("xfce4-terminal"),
        QStringLiteral("lxterminal"),     QStringLiteral("tilix"),            QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("kitty"),          QStringLiteral("alacritty"),        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),           QStringLiteral("st-256color"),      QStringLiteral("terminator"),
        QStringLiteral("mate-terminal"),  QStringLiteral("qterminal"),        QStringLiteral("terminology"),
        QStringLiteral("tilda"),          QStringLiteral("guake"),            QStringLiteral("sakura"),
        QStringLiteral("yakuake"),        QStringLiteral("kgx"),              QStringLiteral("org.gnome.console"),
        QStringLiteral("org.gnome.ptyxis"), QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("deepin-terminal"),
        QStringLiteral("roxterm"),        QStringLiteral("eterm"),            QStringLiteral("cool-retro-term"),
        QStringLiteral("foot"),           QStringLiteral("footclient"),       QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("ghostty"),
    };
    return classes;
}

namespace {
QStringList tidy(const QStringList& raw) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& entry : raw) {
        const QString name = entry.trimmed();
        if (name.isEmpty() || seen.contains(name.toLower())) continue;
        seen.insert(name.toLower());
        out << name;
    }
    return out;
}
} // namespace

QStringList userTerminals(const std::optional<JSONValue>& stored) {
    if (!stored || !stored->array()) return {};
    QStringList raw;
    for (const JSONValue& item : stored->items())
        if (auto text = item.string()) raw << *text;
    return tidy(raw);
}

JSONValue stored(const QStringList& classes) {
    JSONArray array;
    for (const QString& name : tidy(classes)) array.append(JSONValue(name));
    return JSONValue(array);
}

bool isTerminal(const QString& windowClass, const QStringList& userClasses) {
    const QString name = windowClass.trimmed().toLower();
    if (name.isEmpty()) return false;
    if (builtInTerminals().contains(name)) return true;
    for (const QString& user : userClasses)
        if (user.trimmed().toLower() == name) return true;
    return false;
}

Keys keysFor(const QString& windowClass, const QStringList& userClasses) {
    return isTerminal(windowClass, userClasses) ? Keys::shiftInsert : Keys::controlV;
}

} // namespace vetra::PasteTargets
