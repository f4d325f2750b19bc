#include "VetraCore/Shortcuts/Shortcuts.h"

#include "VetraCore/Shortcuts/ClashTable.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/EnumQText.h"

#include <QHash>

namespace vetra {

namespace {
constexpr EnumRow<ShortcutId> kIds[] = {
    {ShortcutId::toggle, "toggle"},   {ShortcutId::dictate, "dictate"},     {ShortcutId::agents, "agents"},
    {ShortcutId::reveal, "reveal"},   {ShortcutId::clipboard, "clipboard"}, {ShortcutId::shelf, "shelf"},
    {ShortcutId::meeting, "meeting"}, {ShortcutId::close, "close"}};
constexpr EnumRow<ShortcutState> kStates[] = {{ShortcutState::on, "on"},
                                              {ShortcutState::off, "off"},
                                              {ShortcutState::standby, "standby"},
                                              {ShortcutState::failed, "failed"},
                                              {ShortcutState::duplicate, "duplicate"},
                                              {ShortcutState::invalid, "invalid"},
                                              {ShortcutState::paused, "paused"}};
} // namespace

QString rawValue(ShortcutId id) { return rawText(kIds, id); }

const QList<ShortcutId>& allShortcutIds() {
    static const QList<ShortcutId> ids{ShortcutId::toggle,  ShortcutId::dictate,   ShortcutId::agents,
                                       ShortcutId::reveal,  ShortcutId::clipboard, ShortcutId::shelf,
                                       ShortcutId::meeting, ShortcutId::close};
    return ids;
}

std::optional<ShortcutId> parseShortcutId(const QString& raw) { return parseText(kIds, raw); }

QString rawValue(ShortcutState state) { return rawText(kStates, state); }

namespace Shortcuts {
namespace {

const QStringList& modifierOrder() {
    static const QStringList order{QStringLiteral("Control"), QStringLiteral("Alt"), QStringLiteral("Shift"),
                                   QStringLiteral("Command")};
    return order;
}

const QHash<QString, QString>& modifierAliases() {
    static const QHash<QString, QString> aliases{
        {QStringLiteral("control"), QStringLiteral("Control")},
        {QStringLiteral("ctrl"), QStringLiteral("Control")},
        {QStringLiteral("alt"), QStringLiteral("Alt")},
        {QStringLiteral("option"), QStringLiteral("Alt")},
        {QStringLiteral("opt"), QStringLiteral("Alt")},
        {QStringLiteral("shift"), QStringLiteral("Shift")},
        {QStringLiteral("command"), QStringLiteral("Command")},
        {QStringLiteral("cmd"), QStringLiteral("Command")},
        {QStringLiteral("meta"), QStringLiteral("Command")},
        {QStringLiteral("super"), QStringLiteral("Command")},
        {QStringLiteral("commandorcontrol"), QStringLiteral("Command")},
        {QStringLiteral("cmdorctrl"), QStringLiteral("Command")},
    };
    return aliases;
}

const QStringList& punctuation() {
    static const QStringList p{QStringLiteral(","), QStringLiteral("."), QStringLiteral("/"), QStringLiteral(";"),
                               QStringLiteral("'"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("\\"),
                               QStringLiteral("`"), QStringLiteral("-"), QStringLiteral("=")};
    return p;
}

const QHash<QString, QString>& namedKeys() {
    static const QHash<QString, QString> keys{
        {QStringLiteral("space"), QStringLiteral("Space")},       {QStringLiteral("escape"), QStringLiteral("Escape")},
        {QStringLiteral("esc"), QStringLiteral("Escape")},        {QStringLiteral("tab"), QStringLiteral("Tab")},
        {QStringLiteral("return"), QStringLiteral("Return")},     {QStringLiteral("enter"), QStringLiteral("Return")},
        {QStringLiteral("backspace"), QStringLiteral("Backspace")}, {QStringLiteral("delete"), QStringLiteral("Delete")},
        {QStringLiteral("up"), QStringLiteral("Up")},             {QStringLiteral("down"), QStringLiteral("Down")},
        {QStringLiteral("left"), QStringLiteral("Left")},         {QStringLiteral("right"), QStringLiteral("Right")},
        {QStringLiteral("home"), QStringLiteral("Home")},         {QStringLiteral("end"), QStringLiteral("End")},
        {QStringLiteral("pageup"), QStringLiteral("PageUp")},     {QStringLiteral("pagedown"), QStringLiteral("PageDown")},
        {QStringLiteral("plus"), QStringLiteral("Plus")},
    };
    return keys;
}

// Spaces and tabs only: a newline inside an accelerator is not trimmed away.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool asciiLetterOrDigit(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// "F" and a number written without a leading zero (F7, F12); the number, or 0 for anything else.
int functionKeyNumber(const QString& piece) {
    if (piece.size() < 2 || piece.size() > 3 || (piece[0] != QLatin1Char('F') && piece[0] != QLatin1Char('f')) ||
        piece[1] == QLatin1Char('0'))
        return 0;
    int n = 0;
    for (qsizetype i = 1; i < piece.size(); ++i) {
        if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9')) return 0;
        n = n * 10 + (piece[i].unicode() - '0');
    }
    return n;
}

// Read by hand, not by a pattern: a pattern's end also matches before a last line break, and
// the first pattern matched on a thread waits for the loader's lock, which the start's
// workers hold while they load libraries.
std::optional<QString> canonicalKey(const QString& piece) {
    if (piece.size() == 1 && asciiLetterOrDigit(piece[0])) return piece.toUpper();
    if (const int n = functionKeyNumber(piece); n >= 1 && n <= 24) return piece.toUpper();
    if (punctuation().contains(piece)) return piece;
    auto it = namedKeys().constFind(piece.toLower());
    if (it != namedKeys().constEnd()) return *it;
    return std::nullopt;
}

// Keysyms of the X11 protocol (keysymdef values).
const QHash<QString, quint32>& keysyms() {
    static const QHash<QString, quint32> table = [] {
        QHash<QString, quint32> t;
        for (char c = 'A'; c <= 'Z'; ++c) t.insert(QString(QLatin1Char(c)), quint32(c - 'A' + 'a'));
        for (char c = '0'; c <= '9'; ++c) t.insert(QString(QLatin1Char(c)), quint32(c));
        for (const QString& p : punctuation()) t.insert(p, p[0].unicode());
        t.insert(QStringLiteral("Return"), 0xff0d);
        t.insert(QStringLiteral("Tab"), 0xff09);
        t.insert(QStringLiteral("Space"), 0x0020);
        t.insert(QStringLiteral("Backspace"), 0xff08);
        t.insert(QStringLiteral("Escape"), 0xff1b);
        t.insert(QStringLiteral("Delete"), 0xffff);
        t.insert(QStringLiteral("Home"), 0xff50);
        t.insert(QStringLiteral("Left"), 0xff51);
        t.insert(QStringLiteral("Up"), 0xff52);
        t.insert(QStringLiteral("Right"), 0xff53);
        t.insert(QStringLiteral("Down"), 0xff54);
        t.insert(QStringLiteral("PageUp"), 0xff55);
        t.insert(QStringLiteral("PageDown"), 0xff56);
        t.insert(QStringLiteral("End"), 0xff57);
        for (int n = 1; n <= 24; ++n) t.insert(QStringLiteral("F%1").arg(n), 0xffbe + quint32(n - 1));
        return t;
    }();
    return table;
}

} // namespace

const QList<ShortcutSpec>& specs() {
    static const QList<ShortcutSpec> table{
        // Control+Alt and a key none of the common terminals or desktops binds (the clash
        // table below knows their keymaps): a global grab takes its key from every window, the
        // terminals where the agents run among them. Control+Shift and a letter is the
        // terminals' own space (find, select all, new tab), Alt and a letter opens menus, and
        // Super and a letter belongs to the desktop.
        {ShortcutId::toggle, QStringLiteral("Open or close the panel"),
         QStringLiteral("Opens the panel from any app, or closes it when it is open."),
         QStringLiteral("Control+Alt+Space"), false},
        {ShortcutId::dictate, QStringLiteral("Talk to Pindle"),
         QStringLiteral("Opens the panel and listens, or opens its typed box on a computer with no microphone."),
         QStringLiteral("Control+Alt+M"), false},
        {ShortcutId::agents, QStringLiteral("Agents"), QStringLiteral("Opens the panel on its Agents screen."),
         QStringLiteral("Control+Alt+G"), false},
        {ShortcutId::reveal, QStringLiteral("Show the pill"),
         QStringLiteral("Puts the pill back at the top of the screen if a full-screen app hid it."),
         QStringLiteral("Control+Alt+O"), false},
        {ShortcutId::clipboard, QStringLiteral("Clipboard"),
         QStringLiteral("Opens what you copied at the top of the screen. \u2191 \u2193 to move, Return to copy, type to filter."),
         QStringLiteral("Control+Alt+C"), false},
        {ShortcutId::shelf, QStringLiteral("Shelf"),
         QStringLiteral("Opens the shelf to drop files on. \u2190 \u2192 to pick, Space to look, Esc to fold."),
         QStringLiteral("Control+Alt+B"), false},
        {ShortcutId::meeting, QStringLiteral("Meeting mode"),
         QStringLiteral("Hides the pill and its peeks for a call, or brings them back. Linux does not tell apps "
                        "when the screen is shared, so it never happens by itself."),
         QStringLiteral("Control+Alt+H"), false},
        {ShortcutId::close, QStringLiteral("Close the panel"),
         QStringLiteral("Only while the panel is open. Never taken from other apps otherwise."),
         QStringLiteral("Escape"), true},
    };
    return table;
}

const QMap<ShortcutId, QStringList>& formerDefaults() {
    // Every default a row has had before the one above, oldest first. A stored key that is one
    // of them was never chosen by the user: the upgrade moves it to today's default.
    static const QMap<ShortcutId, QStringList> former{
        {ShortcutId::toggle, {QStringLiteral("Alt+Space"), QStringLiteral("Control+Shift+Space")}},
        {ShortcutId::dictate, {QStringLiteral("Control+Shift+D")}},
        {ShortcutId::agents, {QStringLiteral("Control+Shift+A")}},
        {ShortcutId::reveal, {QStringLiteral("Control+Shift+S")}},
        {ShortcutId::clipboard, {QStringLiteral("Alt+Shift+V"), QStringLiteral("Control+Alt+V")}},
        {ShortcutId::shelf, {QStringLiteral("Control+Shift+F")}},
        {ShortcutId::meeting, {QStringLiteral("Control+Shift+H")}},
    };
    return former;
}

JSONObject movedDefaults(const JSONObject& stored) {
    JSONObject moved = stored;
    for (const ShortcutSpec& spec : specs()) {
        const auto member = lookupMember(stored, rawValue(spec.id));
        const auto text = member ? member->string() : std::nullopt;
        if (!text) continue;
        const auto normal = normalizeAccelerator(text->trimmed());
        if (normal && formerDefaults().value(spec.id).contains(*normal))
            moved.insert(rawValue(spec.id), JSONValue(spec.defaultAccelerator));
    }
    return moved;
}

const ShortcutSpec& specOf(ShortcutId id) { return specs()[int(id)]; }

std::optional<QString> normalizeAccelerator(const QString& text) {
    QStringList pieces;
    for (const QString& raw : text.split(QLatin1Char('+'))) {
        const QString piece = trimBlanks(raw);
        if (!piece.isEmpty()) pieces << piece;
    }
    const QString whole = trimBlanks(text);
    if (whole.endsWith(QLatin1Char('+')) && whole != QLatin1String("+")) pieces << QStringLiteral("Plus");
    if (pieces.isEmpty()) return std::nullopt;

    QSet<QString> mods;
    std::optional<QString> key;
    for (const QString& piece : pieces) {
        auto alias = modifierAliases().constFind(piece.toLower());
        if (alias != modifierAliases().constEnd()) {
            mods.insert(*alias);
            continue;
        }
        if (key) return std::nullopt;
        key = canonicalKey(piece);
        if (!key) return std::nullopt;
    }
    if (!key) return std::nullopt;
    QStringList out;
    for (const QString& m : modifierOrder())
        if (mods.contains(m)) out << m;
    out << *key;
    return out.join(QLatin1Char('+'));
}

AcceleratorParts partsOf(const QString& accelerator) {
    QStringList pieces = accelerator.split(QLatin1Char('+'));
    AcceleratorParts parts;
    parts.key = pieces.takeLast();
    for (const QString& p : pieces) parts.mods.insert(p);
    return parts;
}

std::optional<QString> acceleratorProblem(const QString& text, bool whileOpen) {
    const auto normal = normalizeAccelerator(text);
    if (!normal) return QStringLiteral("Not a key combination Pindle can use.");
    if (whileOpen) return std::nullopt;
    const auto parts = partsOf(*normal);
    if (functionKeyNumber(parts.key) > 0) return std::nullopt;
    if (parts.mods.contains(QStringLiteral("Control")) || parts.mods.contains(QStringLiteral("Alt")) ||
        parts.mods.contains(QStringLiteral("Command")))
        return std::nullopt;
    return QStringLiteral("Add Control, Alt or Super, or it would take that key from every app.");
}

std::optional<QString> desktopBinding(const QString& text) {
    const auto normal = normalizeAccelerator(text);
    if (!normal) return std::nullopt;
    static const QHash<QString, QString> bound = [] {
        const QString windowMenu = QStringLiteral("Linux desktops open the window menu with this.");
        const QString switcher = QStringLiteral("This is the window switcher.");
        const QString workspaces = QStringLiteral("Linux desktops move between workspaces with this.");
        QHash<QString, QString> table{
            {QStringLiteral("Alt+Space"), windowMenu},
            {QStringLiteral("Alt+F3"), windowMenu},
            {QStringLiteral("Alt+Tab"), switcher},
            {QStringLiteral("Alt+Shift+Tab"), switcher},
            {QStringLiteral("Command+Tab"), switcher},
            {QStringLiteral("Alt+F4"), QStringLiteral("This closes the window.")},
            {QStringLiteral("Alt+F1"), QStringLiteral("Linux desktops open the applications menu with this.")},
            {QStringLiteral("Alt+F2"), QStringLiteral("Linux desktops open the run dialog with this.")},
            {QStringLiteral("Alt+F7"), QStringLiteral("Linux desktops move the window with this.")},
            {QStringLiteral("Alt+F8"), QStringLiteral("Linux desktops resize the window with this.")},
            {QStringLiteral("Alt+F10"), QStringLiteral("Linux desktops maximise the window with this.")},
            {QStringLiteral("Control+Alt+T"), QStringLiteral("Linux desktops open a terminal with this.")},
            {QStringLiteral("Control+Alt+L"), QStringLiteral("This locks the screen on many Linux desktops.")},
            {QStringLiteral("Command+L"), QStringLiteral("This locks the screen on many Linux desktops.")},
            {QStringLiteral("Control+Alt+Delete"), QStringLiteral("Linux desktops log out or restart with this.")},
            {QStringLiteral("Control+Alt+Backspace"), QStringLiteral("This can stop the whole desktop session.")},
            {QStringLiteral("Command+D"), QStringLiteral("Linux desktops show the desktop with this.")},
            {QStringLiteral("Control+Alt+D"), QStringLiteral("Linux desktops show the desktop with this.")},
            {QStringLiteral("Control+Alt+Left"), workspaces},
            {QStringLiteral("Control+Alt+Right"), workspaces},
            {QStringLiteral("Control+Alt+Up"), workspaces},
            {QStringLiteral("Control+Alt+Down"), workspaces},
        };
        // Control+Alt and a function key switch to a text console.
        for (int n = 1; n <= 12; ++n)
            table.insert(QStringLiteral("Control+Alt+F%1").arg(n),
                         QStringLiteral("This switches to a text console on Linux."));
        return table;
    }();
    auto it = bound.constFind(*normal);
    if (it == bound.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> systemClash(const QString& text) {
    if (auto taken = desktopBinding(text)) return taken;
    const auto normal = normalizeAccelerator(text);
    if (!normal) return std::nullopt;
    // Keys the desktop or the apps of a Linux session already mean something by; the desktop's
    // own bindings above are refused outright, these only warn.
    static const QHash<QString, QString> known{
        {QStringLiteral("Control+Space"), QStringLiteral("Input methods such as IBus and Fcitx switch with this.")},
        {QStringLiteral("Control+Up"), QStringLiteral("Many text editors move by a paragraph with this.")},
        {QStringLiteral("Control+Down"), QStringLiteral("Many text editors move by a paragraph with this.")},
        {QStringLiteral("Control+Left"), QStringLiteral("Text fields move the cursor by a word with this.")},
        {QStringLiteral("Control+Right"), QStringLiteral("Text fields move the cursor by a word with this.")},
    };
    auto it = known.constFind(*normal);
    if (it != known.constEnd()) return *it;
    // The terminals' and desktops' own keys, by name: the terminals' everyday keys among them.
    if (auto used = keymapClash(*normal)) return used;
    const auto parts = partsOf(*normal);
    if (parts.mods == QSet<QString>{QStringLiteral("Command")} && parts.key.size() == 1 && asciiLetterOrDigit(parts.key[0]))
        return QStringLiteral("Linux desktops keep Super and a letter for their own shortcuts.");
    if (parts.mods.contains(QStringLiteral("Control")) || parts.mods.contains(QStringLiteral("Command")))
        return std::nullopt;
    if (parts.mods.contains(QStringLiteral("Alt")) && parts.key != QLatin1String("Space"))
        return QStringLiteral("Apps open their menus with Alt and a key.");
    return std::nullopt;
}

QString keyShown(const ShortcutView& view) {
    switch (view.state) {
    case ShortcutState::on:
    case ShortcutState::standby:
    case ShortcutState::paused:
        return view.accelerator;
    case ShortcutState::off:
        return QStringLiteral("Off");
    case ShortcutState::failed:
    case ShortcutState::duplicate:
    case ShortcutState::invalid:
        break;
    }
    return QStringLiteral("None");
}

const QMap<ShortcutId, QString>& alternatives() {
    static const QMap<ShortcutId, QString> alts{{ShortcutId::toggle, QStringLiteral("Control+Alt+Space")},
                                                {ShortcutId::clipboard, QStringLiteral("Control+Alt+C")}};
    return alts;
}

std::optional<QString> alternative(ShortcutId id, const ShortcutConfig& config) {
    auto alt = alternatives().constFind(id);
    if (alt == alternatives().constEnd()) return std::nullopt;
    const QString current = config.value(id);
    if (current.isEmpty() || !systemClash(current)) return std::nullopt;
    if (normalizeAccelerator(current) == *alt) return std::nullopt;
    for (ShortcutId other : allShortcutIds()) {
        if (other == id) continue;
        if (normalizeAccelerator(config.value(other)) == *alt) return std::nullopt;
    }
    return *alt;
}

std::optional<ShortcutId> holder(const QString& text, std::optional<ShortcutId> except,
                                 const ShortcutConfig& config) {
    const auto wanted = normalizeAccelerator(text);
    if (!wanted) return std::nullopt;
    for (const ShortcutSpec& spec : specs()) {
        if (except && spec.id == *except) continue;
        if (normalizeAccelerator(config.value(spec.id)) == wanted) return spec.id;
    }
    return std::nullopt;
}

ShortcutConfig defaultConfig() {
    ShortcutConfig config;
    for (const ShortcutSpec& spec : specs()) config.insert(spec.id, spec.defaultAccelerator);
    return config;
}

ShortcutConfig setting(ShortcutConfig config, ShortcutId id, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) config.insert(id, QString());
    else config.insert(id, normalizeAccelerator(trimmed).value_or(trimmed));
    return config;
}

ShortcutConfig normalizeConfig(const std::optional<JSONValue>& stored) {
    ShortcutConfig config = defaultConfig();
    if (!stored || !stored->object()) return config;
    for (const ShortcutSpec& spec : specs()) {
        const auto member = stored->member(rawValue(spec.id));
        if (!member) continue;
        const auto text = member->string();
        if (!text) continue;
        config = setting(config, spec.id, *text);
    }
    return config;
}

JSONValue configJSON(const ShortcutConfig& config) {
    JSONObject object;
    for (const ShortcutSpec& spec : specs()) object.insert(rawValue(spec.id), JSONValue(config.value(spec.id)));
    return JSONValue(object);
}

// Written as Linux desktops write their own shortcuts: the modifiers by the names on the
// keys, joined by "+".
QString displayAccelerator(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Off");
    const auto parts = partsOf(normalizeAccelerator(text).value_or(text));
    static const QHash<QString, QString> keyGlyph{
        {QStringLiteral("Escape"), QStringLiteral("Esc")},     {QStringLiteral("Return"), QStringLiteral("\u21a9")},
        {QStringLiteral("Tab"), QStringLiteral("\u21e5")},     {QStringLiteral("Backspace"), QStringLiteral("\u232b")},
        {QStringLiteral("Delete"), QStringLiteral("\u2326")},  {QStringLiteral("Up"), QStringLiteral("\u2191")},
        {QStringLiteral("Down"), QStringLiteral("\u2193")},    {QStringLiteral("Left"), QStringLiteral("\u2190")},
        {QStringLiteral("Right"), QStringLiteral("\u2192")}};
    // The stored Command is the key Linux keyboards label Super.
    static const QHash<QString, QString> modName{{QStringLiteral("Control"), QStringLiteral("Ctrl")},
                                                 {QStringLiteral("Command"), QStringLiteral("Super")}};
    QStringList shown;
    for (const QString& m : modifierOrder())
        if (parts.mods.contains(m)) shown << modName.value(m, m);
    // "+" alone reads as the key; after a modifier it would read as a second joiner.
    shown << (parts.key == QLatin1String("Plus") && shown.isEmpty() ? QStringLiteral("+")
                                                                     : keyGlyph.value(parts.key, parts.key));
    return shown.join(QLatin1Char('+'));
}

QString speakAccelerator(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("off");
    QStringList parts = normalizeAccelerator(text).value_or(text).split(QLatin1Char('+'));
    for (QString& p : parts)
        if (p == QLatin1String("Command")) p = QStringLiteral("Super");
    return parts.join(QLatin1Char(' '));
}

std::optional<X11Key> x11Key(const QString& text) {
    const auto normal = normalizeAccelerator(text);
    if (!normal) return std::nullopt;
    const auto parts = partsOf(*normal);
    quint32 mask = 0;
    if (parts.mods.contains(QStringLiteral("Control"))) mask |= controlMask;
    if (parts.mods.contains(QStringLiteral("Alt"))) mask |= altMask;
    if (parts.mods.contains(QStringLiteral("Shift"))) mask |= shiftMask;
    if (parts.mods.contains(QStringLiteral("Command"))) mask |= superMask;
    if (parts.key == QLatin1String("Plus")) return X11Key{quint32('='), mask | shiftMask};
    auto it = keysyms().constFind(parts.key);
    if (it == keysyms().constEnd()) return std::nullopt;
    return X11Key{*it, mask};
}

std::optional<QString> acceleratorFromKeysym(quint32 keysym, bool control, bool option, bool shift, bool command) {
    // Upper-case letter keysyms arrive when Shift is held; the table holds the lower-case ones.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    std::optional<QString> name;
    if (keysym == 0xff8d) name = QStringLiteral("Return"); // keypad Enter
    for (auto it = keysyms().constBegin(); !name && it != keysyms().constEnd(); ++it)
        if (it.value() == keysym) name = it.key();
    if (!name) return std::nullopt;
    QStringList out;
    if (control) out << QStringLiteral("Control");
    if (option) out << QStringLiteral("Alt");
    if (shift) out << QStringLiteral("Shift");
    if (command) out << QStringLiteral("Command");
    out << *name;
    return out.join(QLatin1Char('+'));
}

} // namespace Shortcuts
} // namespace vetra
