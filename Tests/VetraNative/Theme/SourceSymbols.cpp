#include "SourceSymbols.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <optional>

namespace vetra::test {

namespace {

// ---- tokens ----

struct Token {
    enum class Kind { id, str, num, chr, punct };
    Kind kind;
    QString text;
    int line;
};

bool isIdStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A C++ source as tokens: comments and preprocessor lines gone, adjacent string literals
// joined, and a literal wrapped in QStringLiteral(...) and its kin standing for itself.
QList<Token> tokens(const QString& src) {
    QList<Token> out;
    const qsizetype n = src.size();
    qsizetype i = 0;
    int line = 1;
    const auto at = [&](qsizetype k) { return k < n ? src[k] : QChar(); };
    static const QStringList kPunct = {QStringLiteral("<<="), QStringLiteral(">>="), QStringLiteral("::"),
                                       QStringLiteral("->"),  QStringLiteral("<<"),  QStringLiteral("&&"),
                                       QStringLiteral("||"),  QStringLiteral("=="),  QStringLiteral("!="),
                                       QStringLiteral("<="),  QStringLiteral(">="),  QStringLiteral("++"),
                                       QStringLiteral("--"),  QStringLiteral("+="),  QStringLiteral("-="),
                                       QStringLiteral("*="),  QStringLiteral("/=")};
    const auto addString = [&](const QString& s, int startLine) {
        if (!out.isEmpty() && out.last().kind == Token::Kind::str)
            out.last().text += s;
        else
            out.append({Token::Kind::str, s, startLine});
    };
    while (i < n) {
        const QChar c = src[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && src[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'*') {
            const qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            line += int(QStringView(src).mid(i, stop - i).count(u'\n'));
            i = stop;
            continue;
        }
        if (c == u'#' && (out.isEmpty() || out.last().line != line)) {
            // A preprocessor line, with its continuations.
            while (i < n && src[i] != u'\n') {
                if (src[i] == u'\\' && at(i + 1) == u'\n') {
                    ++line;
                    i += 2;
                    continue;
                }
                ++i;
            }
            continue;
        }
        // String literals, with their encoding prefix, raw or not.
        qsizetype p = i;
        if (src.mid(p, 2) == QLatin1String("u8"))
            p += 2;
        else if (c == u'u' || c == u'U' || c == u'L')
            p += 1;
        const bool raw = at(p) == u'R' && at(p + 1) == u'"';
        if (raw || (at(p) == u'"' && (p == i || !isIdPart(at(p))))) {
            const int startLine = line;
            if (raw) {
                const qsizetype open = src.indexOf(u'(', p + 2);
                const QString delim = u')' + src.mid(p + 2, open - p - 2) + u'"';
                const qsizetype end = src.indexOf(delim, open + 1);
                const QString body = src.mid(open + 1, end - open - 1);
                line += int(body.count(u'\n'));
                i = end + delim.size();
                addString(body, startLine);
            } else {
                qsizetype j = p + 1;
                QString body;
                while (j < n && src[j] != u'"') {
                    if (src[j] == u'\\') {
                        body += src.mid(j, 2);
                        j += 2;
                        continue;
                    }
                    body += src[j++];
                }
                i = j + 1;
                addString(body, startLine);
            }
            // A user-defined literal's suffix (_s, _L1).
            if (at(i) == u'_')
                while (i < n && isIdPart(src[i]))
                    ++i;
            continue;
        }
        if (c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && src[j] != u'\'')
                j += src[j] == u'\\' ? 2 : 1;
            out.append({Token::Kind::chr, src.mid(i, j + 1 - i), line});
            i = j + 1;
            continue;
        }
        if (isIdStart(c)) {
            qsizetype j = i;
            while (j < n && isIdPart(src[j]))
                ++j;
            out.append({Token::Kind::id, src.mid(i, j - i), line});
            i = j;
            continue;
        }
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (isIdPart(src[j]) || src[j] == u'.' || src[j] == u'\''))
                ++j;
            out.append({Token::Kind::num, src.mid(i, j - i), line});
            i = j;
            continue;
        }
        QString punct(c);
        for (const QString& multi : kPunct)
            if (QStringView(src).mid(i, multi.size()) == multi) {
                punct = multi;
                break;
            }
        out.append({Token::Kind::punct, punct, line});
        i += punct.size();
    }
    // QStringLiteral("x") and its kin are the literal.
    static const QSet<QString> kWrappers = {
        QStringLiteral("QStringLiteral"),    QStringLiteral("QLatin1String"),
        QStringLiteral("QLatin1StringView"), QStringLiteral("QByteArrayLiteral"),
        QStringLiteral("QString"),           QStringLiteral("QStringView")};
    QList<Token> folded;
    for (qsizetype k = 0; k < out.size(); ++k) {
        if (out[k].kind == Token::Kind::id && kWrappers.contains(out[k].text) && k + 3 < out.size() &&
            out[k + 1].text == u'(' && out[k + 2].kind == Token::Kind::str && out[k + 3].text == u')') {
            folded.append(out[k + 2]);
            k += 3;
            continue;
        }
        folded.append(out[k]);
    }
    return folded;
}

// ---- what names say ----

const QRegularExpression& symbolShaped() {
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z0-9]+)*$"));
    return re;
}
const QRegularExpression& suffixShaped() {
    static const QRegularExpression re(QStringLiteral("^(\\.[a-z0-9]+)+$"));
    return re;
}
// A parameter, field or variable that holds a symbol name: symbol, icon, glyph, sym, or a word
// ending in one (leadSymbol, trailingIcon), not a constant (kIcon).
bool saysSymbol(const QString& name) {
    static const QRegularExpression re(
        QStringLiteral("^(symbol|sym|icon|glyph)s?_?$|^(?!k[A-Z])[a-z]\\w*(Symbol|Icon|Glyph)s?_?$"));
    return re.match(name).hasMatch();
}
// A function whose result is a symbol name: one named as above, or symbolFor, iconOf, ...
bool returnsSymbol(const QString& name) {
    static const QRegularExpression re(
        QStringLiteral("^(symbol|icon|glyph)(For|Of)|(Symbol|Icon|Glyph)(For|Of)$"));
    return saysSymbol(name) || re.match(name).hasMatch();
}
bool tableOfSymbols(const QString& name) {
    static const QRegularExpression re(QStringLiteral("(^s|S)ymbols?$"));
    return re.match(name).hasMatch();
}
const QSet<QString>& stringTypes() {
    static const QSet<QString> types = {QStringLiteral("QString"), QStringLiteral("QStringView"),
                                        QStringLiteral("QLatin1String"), QStringLiteral("QLatin1StringView"),
                                        QStringLiteral("char")};
    return types;
}

// ---- walking ----

bool isPunct(const Token& t, QStringView text) { return t.kind == Token::Kind::punct && t.text == text; }
bool opens(const Token& t) {
    return t.kind == Token::Kind::punct && (t.text == u'(' || t.text == u'{' || t.text == u'[');
}
bool closes(const Token& t) {
    return t.kind == Token::Kind::punct && (t.text == u')' || t.text == u'}' || t.text == u']');
}

class File {
public:
    File(const SourceFile& file) : path(file.path), t(tokens(file.text)) {}
    QString path;
    QList<Token> t;

    const Token& at(qsizetype k) const {
        static const Token none{Token::Kind::punct, QString(), 0};
        return k >= 0 && k < t.size() ? t[k] : none;
    }
    // The index of the bracket that closes the one at `open`.
    qsizetype closing(qsizetype open) const {
        int depth = 0;
        for (qsizetype k = open; k < t.size(); ++k) {
            if (opens(t[k]))
                ++depth;
            else if (closes(t[k]) && --depth == 0)
                return k;
        }
        return t.size() - 1;
    }
    // The top-level items between the bracket at `open` and its closing one, as [from, to).
    QList<std::pair<qsizetype, qsizetype>> items(qsizetype open) const {
        const qsizetype end = closing(open);
        QList<std::pair<qsizetype, qsizetype>> out;
        if (end == open + 1) return out;
        qsizetype from = open + 1;
        int depth = 0;
        for (qsizetype k = open + 1; k < end; ++k) {
            if (opens(t[k]))
                ++depth;
            else if (closes(t[k]))
                --depth;
            else if (depth == 0 && isPunct(t[k], u",")) {
                out.append({from, k});
                from = k + 1;
            }
        }
        // A trailing comma leaves no item behind it.
        if (from < end) out.append({from, end});
        return out;
    }
    // The string literals of [from, to) outside any bracket opened inside it: the values an
    // expression can take (both arms of a conditional), not what it passes to a call.
    QList<const Token*> values(qsizetype from, qsizetype to) const {
        QList<const Token*> out;
        int depth = 0;
        for (qsizetype k = from; k < to; ++k) {
            if (opens(t[k]))
                ++depth;
            else if (closes(t[k]))
                --depth;
            else if (depth == 0 && t[k].kind == Token::Kind::str)
                out.append(&t[k]);
        }
        return out;
    }
    // Where the expression starting at `from` ends: at a comma, semicolon or closing bracket
    // of its own level.
    qsizetype expressionEnd(qsizetype from) const {
        int depth = 0;
        for (qsizetype k = from; k < t.size(); ++k) {
            if (opens(t[k]))
                ++depth;
            else if (closes(t[k])) {
                if (depth == 0) return k;
                --depth;
            } else if (depth == 0 && (isPunct(t[k], u",") || isPunct(t[k], u";"))) {
                return k;
            }
        }
        return t.size();
    }
    // Where the declaration whose name is at `name` starts: its type, back to the last
    // separator outside template brackets.
    qsizetype declarationStart(qsizetype name) const {
        qsizetype k = name;
        int angles = 0;
        while (k > 0) {
            const Token& before = t[k - 1];
            if (isPunct(before, u">"))
                ++angles;
            else if (isPunct(before, u"<"))
                --angles;
            else if (angles == 0 && before.kind == Token::Kind::punct &&
                     (before.text == u';' || before.text == u'{' || before.text == u'}' ||
                      before.text == u'(' || before.text == u')' || before.text == u','))
                break;
            --k;
        }
        return k;
    }
};

struct Parameter {
    QString name;
    QSet<QString> type;
    bool defaulted = false;
};

// The parameters when the bracket at `open` holds a parameter list (each item a type and a
// name), else nothing.
std::optional<QList<Parameter>> parameters(const File& f, qsizetype open) {
    QList<Parameter> out;
    for (const auto& [from, to] : f.items(open)) {
        qsizetype end = to;
        bool defaulted = false;
        for (qsizetype k = from; k < to; ++k)
            if (isPunct(f.t[k], u"=")) {
                end = k;
                defaulted = true;
                break;
            }
        if (end == from || f.t[end - 1].kind != Token::Kind::id) return std::nullopt;
        QSet<QString> type;
        int names = 0;
        for (qsizetype k = from; k < end - 1; ++k)
            if (f.t[k].kind == Token::Kind::id) {
                type.insert(f.t[k].text);
                ++names;
            }
        if (names == 0) return std::nullopt;
        out.append({f.t[end - 1].text, type, defaulted});
    }
    return out;
}

// A parameter of a function (or constructor, or lambda) that takes a symbol name.
struct Sink {
    qsizetype index;
    qsizetype required;
    qsizetype total;
};

struct Declarations {
    QHash<QString, QList<Sink>> sinks;
    // Plain structs (no constructor of their own) and the positions of their symbol fields.
    QHash<QString, QSet<qsizetype>> aggregates;
};

void noteSinks(Declarations& d, const QString& function, const std::optional<QList<Parameter>>& params) {
    if (!params) return;
    qsizetype required = 0;
    for (const Parameter& p : *params)
        required += p.defaulted ? 0 : 1;
    for (qsizetype i = 0; i < params->size(); ++i) {
        const Parameter& p = (*params)[i];
        const bool named = saysSymbol(p.name) ||
                           (p.name == QLatin1String("name") && function.contains(QLatin1String("ymbol")));
        if (named && p.type.intersects(stringTypes()))
            d.sinks[function].append({i, required, params->size()});
    }
}

// The data members of the struct whose body opens at `open`, in order, and whether it has a
// constructor of its own.
void noteStruct(Declarations& d, QSet<QString>& withConstructor, const File& f, const QString& name,
                qsizetype open) {
    const qsizetype end = f.closing(open);
    QList<std::pair<QString, QSet<QString>>> fields;
    QList<const Token*> statement;
    bool initialised = false;
    for (qsizetype k = open + 1; k < end; ++k) {
        const Token& x = f.t[k];
        if (opens(x)) {
            const qsizetype close = f.closing(k);
            bool call = false;
            for (const Token* s : statement)
                call = call || isPunct(*s, u"(");
            if (x.text == u'{' && !call && !statement.isEmpty() &&
                statement.last()->kind == Token::Kind::id && isPunct(f.at(close + 1), u";") &&
                statement.first()->text != QLatin1String("struct") &&
                statement.first()->text != QLatin1String("class") &&
                statement.first()->text != QLatin1String("enum") &&
                statement.first()->text != QLatin1String("union")) {
                // A member with a braced initialiser.
                initialised = true;
                k = close;
                continue;
            }
            if (x.text == u'{') {
                // A member function's body, or a nested type.
                if (call && !statement.isEmpty() && statement.first()->text == name)
                    withConstructor.insert(name);
                statement.clear();
                initialised = false;
                k = close;
                if (isPunct(f.at(k + 1), u";")) ++k;
                continue;
            }
            statement.append(&x);
            statement.append(&f.t[close]);
            k = close;
            continue;
        }
        if (isPunct(x, u";")) {
            bool call = false, other = false;
            for (const Token* s : statement) {
                call = call || isPunct(*s, u"(");
                other = other || s->text == QLatin1String("using") || s->text == QLatin1String("typedef") ||
                        s->text == QLatin1String("friend") || s->text == QLatin1String("static") ||
                        s->text == QLatin1String("enum") || s->text == QLatin1String("operator");
            }
            if (call) {
                if (!statement.isEmpty() && statement.first()->text == name) withConstructor.insert(name);
            } else if (!other && !statement.isEmpty()) {
                // `Type a, b = x, c;` at the level outside template brackets.
                QList<QList<const Token*>> groups{{}};
                int angles = 0;
                for (const Token* s : statement) {
                    if (isPunct(*s, u"<")) ++angles;
                    if (isPunct(*s, u">")) --angles;
                    if (angles == 0 && isPunct(*s, u","))
                        groups.append(QList<const Token*>());
                    else
                        groups.last().append(s);
                }
                std::optional<QSet<QString>> type;
                for (const auto& group : groups) {
                    QList<const Token*> names;
                    for (const Token* s : group) {
                        if (isPunct(*s, u"=")) break;
                        if (s->kind == Token::Kind::id) names.append(s);
                    }
                    if (names.isEmpty()) continue;
                    if (!type) {
                        type = QSet<QString>();
                        for (qsizetype q = 0; q + 1 < names.size(); ++q)
                            type->insert(names[q]->text);
                    }
                    fields.append({names.last()->text, *type});
                }
            }
            statement.clear();
            initialised = false;
            continue;
        }
        if ((x.text == QLatin1String("public") || x.text == QLatin1String("private") ||
             x.text == QLatin1String("protected")) &&
            isPunct(f.at(k + 1), u":")) {
            ++k;
            continue;
        }
        statement.append(&x);
    }
    Q_UNUSED(initialised);
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (saysSymbol(fields[i].first) && fields[i].second.intersects(stringTypes()))
            d.aggregates[name].insert(i);
    if (!d.aggregates.contains(name)) d.aggregates[name];
}

Declarations declarations(const QList<File>& files) {
    Declarations d;
    QSet<QString> withConstructor;
    for (const File& f : files) {
        for (qsizetype i = 0; i < f.t.size(); ++i) {
            const Token& t = f.t[i];
            if (t.kind != Token::Kind::id) continue;
            if (isPunct(f.at(i + 1), u"(")) noteSinks(d, t.text, parameters(f, i + 1));
            // A lambda kept in a variable: `auto button = [&](const char* symbol, ...)`.
            if (isPunct(f.at(i + 1), u"=") && isPunct(f.at(i + 2), u"[")) {
                const qsizetype close = f.closing(i + 2);
                if (isPunct(f.at(close + 1), u"(")) noteSinks(d, t.text, parameters(f, close + 1));
            }
            if (t.text == QLatin1String("struct") && f.at(i + 1).kind == Token::Kind::id &&
                (isPunct(f.at(i + 2), u"{") || isPunct(f.at(i + 2), u":"))) {
                qsizetype open = i + 2;
                while (open < f.t.size() && !isPunct(f.t[open], u"{"))
                    ++open;
                noteStruct(d, withConstructor, f, f.t[i + 1].text, open);
            }
        }
    }
    for (const QString& name : std::as_const(withConstructor))
        d.aggregates.remove(name);
    for (auto it = d.aggregates.begin(); it != d.aggregates.end();)
        it = it->isEmpty() ? d.aggregates.erase(it) : std::next(it);
    return d;
}

// The declared type of a variable (or a function's result): one struct of symbols, or a list
// or array of them.
struct Held {
    bool many = false;
    QString type;
};

std::optional<Held> heldType(const Declarations& d, const File& f, qsizetype from, qsizetype to) {
    static const QSet<QString> kSkip = {QStringLiteral("const"),     QStringLiteral("static"),
                                        QStringLiteral("constexpr"), QStringLiteral("inline"),
                                        QStringLiteral("std"),       QStringLiteral("auto")};
    static const QSet<QString> kLists = {QStringLiteral("QList"),
                                         QStringLiteral("QVector"),
                                         QStringLiteral("vector"),
                                         QStringLiteral("array"),
                                         QStringLiteral("initializer_list"),
                                         QStringLiteral("QHash"),
                                         QStringLiteral("QMap"),
                                         QStringLiteral("map")};
    QStringList names;
    for (qsizetype k = from; k < to; ++k)
        if (f.t[k].kind == Token::Kind::id && !kSkip.contains(f.t[k].text)) names.append(f.t[k].text);
    if (names.isEmpty()) return std::nullopt;
    bool list = false;
    for (const QString& n : names)
        list = list || kLists.contains(n);
    if (list) {
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            if (d.aggregates.contains(*it)) return Held{true, *it};
        return std::nullopt;
    }
    if (d.aggregates.contains(names.last())) return Held{false, names.last()};
    return std::nullopt;
}

class Walker {
public:
    Walker(const Declarations& d, const File& f, SymbolWalk& out) : d_(d), f_(f), out_(out) {}

    void run() {
        const auto& t = f_.t;
        for (qsizetype i = 0; i < t.size(); ++i) {
            while (!functions_.isEmpty() && i > functions_.last().end)
                functions_.removeLast();
            const Token& x = t[i];
            if (x.kind == Token::Kind::id)
                identifier(i);
            else if (x.kind == Token::Kind::str && suffixShaped().match(x.text).hasMatch() &&
                     isPunct(f_.at(i - 1), u"+") && joinsSymbol(i - 2))
                out_.suffixes.append({x.text, f_.path, x.line, QStringLiteral("joined to a symbol name")});
        }
    }

private:
    struct Function {
        qsizetype end;
        QString name;
        std::optional<Held> result;
    };

    void use(const Token* literal, const QString& how) {
        if (!symbolShaped().match(literal->text).hasMatch()) return;
        out_.names.append({literal->text, f_.path, literal->line, how});
    }
    void useValues(qsizetype from, qsizetype to, const QString& how) {
        for (const Token* literal : f_.values(from, to))
            use(literal, how);
    }
    bool namesType(qsizetype i) const {
        const QString& before = f_.at(i - 1).text;
        return before == QLatin1String("struct") || before == QLatin1String("class") ||
               before == QLatin1String("namespace") || before == QLatin1String("enum") ||
               before == QLatin1String("union");
    }
    // A struct of symbols filled in order from the braces at `open`.
    void aggregate(const QString& type, qsizetype open, const QString& how) {
        const QSet<qsizetype> fields = d_.aggregates.value(type);
        const auto items = f_.items(open);
        for (qsizetype k = 0; k < items.size(); ++k) {
            // Designated fields are found by their designator.
            if (isPunct(f_.at(items[k].first), u".")) continue;
            if (fields.contains(k)) useValues(items[k].first, items[k].second, how + u' ' + type);
        }
    }
    // A list or array of such structs, each braced or named.
    void list(const QString& type, qsizetype open, const QString& how) {
        const auto items = f_.items(open);
        // std::array's own braces around the elements' braces.
        if (items.size() == 1 && isPunct(f_.at(items[0].first), u"{")) {
            const auto inner = f_.items(items[0].first);
            if (!inner.isEmpty() && isPunct(f_.at(inner[0].first), u"{"))
                return list(type, items[0].first, how);
        }
        for (const auto& [from, to] : items) {
            if (isPunct(f_.at(from), u"{"))
                aggregate(type, from, how);
            else if (f_.at(from).text == type && isPunct(f_.at(from + 1), u"{"))
                aggregate(type, from + 1, how);
        }
    }
    void held(const Held& h, qsizetype open, const QString& how) {
        if (h.many)
            list(h.type, open, how);
        else
            aggregate(h.type, open, how);
    }
    void call(const QString& function, qsizetype open, const QString& how) {
        const auto sinks = d_.sinks.value(function);
        if (sinks.isEmpty()) return;
        const auto items = f_.items(open);
        for (qsizetype k = 0; k < items.size(); ++k)
            for (const Sink& s : sinks)
                if (s.index == k && items.size() >= s.required && items.size() <= s.total) {
                    useValues(items[k].first, items[k].second, how + u' ' + function);
                    break;
                }
    }

    void identifier(qsizetype i) {
        const Token& x = f_.t[i];
        const Token& next = f_.at(i + 1);
        if (isPunct(next, u"(")) {
            const qsizetype close = f_.closing(i + 1);
            qsizetype body = close + 1;
            static const QSet<QString> kQualifiers = {QStringLiteral("const"), QStringLiteral("override"),
                                                      QStringLiteral("noexcept"), QStringLiteral("final"),
                                                      QStringLiteral("mutable")};
            while (f_.at(body).kind == Token::Kind::id && kQualifiers.contains(f_.at(body).text))
                ++body;
            static const QSet<QString> kStatements = {QStringLiteral("if"),    QStringLiteral("for"),
                                                      QStringLiteral("while"), QStringLiteral("switch"),
                                                      QStringLiteral("catch"), QStringLiteral("return"),
                                                      QStringLiteral("sizeof")};
            if (isPunct(f_.at(body), u"{") && !kStatements.contains(x.text)) {
                // A function's definition: its result's type stands before its (qualified) name.
                qsizetype k = i - 1;
                while (k >= 1 && isPunct(f_.t[k], u"::"))
                    k -= 2;
                const qsizetype typeEnd = k + 1;
                qsizetype typeStart = typeEnd;
                while (typeStart > 0) {
                    const Token& b = f_.t[typeStart - 1];
                    if (b.kind == Token::Kind::punct && (b.text == u';' || b.text == u'}' || b.text == u'{' ||
                                                         b.text == u')' || b.text == u':'))
                        break;
                    if (b.text == QLatin1String("public") || b.text == QLatin1String("private") ||
                        b.text == QLatin1String("protected"))
                        break;
                    --typeStart;
                }
                functions_.append({f_.closing(body), x.text, heldType(d_, f_, typeStart, typeEnd)});
            }
            call(x.text, i + 1, QStringLiteral("argument of"));
            return;
        }
        if (isPunct(next, u"{") && !namesType(i)) {
            call(x.text, i + 1, QStringLiteral("braced argument of"));
            if (d_.aggregates.contains(x.text)) aggregate(x.text, i + 1, QStringLiteral("field of"));
        }
        if (x.text == QLatin1String("return") && !functions_.isEmpty()) {
            const Function& fn = functions_.last();
            if (returnsSymbol(fn.name))
                useValues(i + 1, f_.expressionEnd(i + 1), QStringLiteral("result of ") + fn.name);
            if (fn.result && isPunct(next, u"{")) held(*fn.result, i + 1, QStringLiteral("returned"));
            return;
        }
        // A declaration with an initialiser: `Type name = {`, `Type name{`, `Type name[] = {`.
        if ((isPunct(next, u"=") || isPunct(next, u"{") || isPunct(next, u"[")) && !namesType(i)) {
            qsizetype j = i + 1;
            const bool array = isPunct(f_.at(j), u"[");
            if (array) j = f_.closing(j) + 1;
            if (isPunct(f_.at(j), u"=")) ++j;
            if (isPunct(f_.at(j), u"{")) {
                const std::optional<Held> h = heldType(d_, f_, f_.declarationStart(i), i);
                if (h) {
                    held(Held{h->many || array, h->type}, j, QStringLiteral("declared"));
                    (h->many ? lists_ : ones_).insert(x.text, h->type);
                } else if (ones_.contains(x.text) && isPunct(next, u"=") && !isMember(i)) {
                    aggregate(ones_.value(x.text), j, QStringLiteral("assigned"));
                }
                if (tableOfSymbols(x.text))
                    for (qsizetype k = j; k <= f_.closing(j); ++k)
                        if (f_.t[k].kind == Token::Kind::str)
                            use(&f_.t[k], QStringLiteral("entry of ") + x.text);
            }
        }
        // A variable declared without an initialiser, for later assignments and appends.
        if (isPunct(next, u";")) {
            if (const std::optional<Held> h = heldType(d_, f_, f_.declarationStart(i), i))
                (h->many ? lists_ : ones_).insert(x.text, h->type);
        }
        // rows.append({...})
        static const QSet<QString> kAppends = {QStringLiteral("append"),      QStringLiteral("push_back"),
                                               QStringLiteral("prepend"),     QStringLiteral("emplace_back"),
                                               QStringLiteral("emplaceBack"), QStringLiteral("insert")};
        if (lists_.contains(x.text) && (isPunct(next, u".") || isPunct(next, u"->")) &&
            kAppends.contains(f_.at(i + 2).text) && isPunct(f_.at(i + 3), u"(") &&
            isPunct(f_.at(i + 4), u"{"))
            aggregate(lists_.value(x.text), i + 4, QStringLiteral("appended"));
        // symbol = "...", .symbol = "...", leadSymbol_ = ...
        if (saysSymbol(x.text) && isPunct(next, u"=")) {
            const qsizetype from = i + 2;
            useValues(from, f_.expressionEnd(from), QStringLiteral("assigned to ") + x.text);
        }
    }
    // Whether the operand ending at `end` is a symbol name: a variable so named, or what a
    // function so named gives (`OpenMeteo::symbol(code, day)`).
    bool joinsSymbol(qsizetype end) const {
        const Token& last = f_.at(end);
        if (last.kind == Token::Kind::id) return saysSymbol(last.text);
        if (!isPunct(last, u")")) return false;
        int depth = 0;
        for (qsizetype k = end; k >= 0; --k) {
            if (closes(f_.t[k]))
                ++depth;
            else if (opens(f_.t[k]) && --depth == 0)
                return returnsSymbol(f_.at(k - 1).text);
        }
        return false;
    }
    bool isMember(qsizetype i) const { return isPunct(f_.at(i - 1), u".") || isPunct(f_.at(i - 1), u"->"); }

    const Declarations& d_;
    const File& f_;
    SymbolWalk& out_;
    QList<Function> functions_;
    QHash<QString, QString> lists_;
    QHash<QString, QString> ones_;
};

} // namespace

QList<SourceFile> sourceTree(const QString& root) {
    QList<SourceFile> out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        out.append({path, QString::fromUtf8(file.readAll())});
    }
    std::sort(out.begin(), out.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return out;
}

SymbolWalk walkSymbols(const QList<SourceFile>& sources) {
    QList<File> files;
    for (const SourceFile& s : sources)
        files.append(File(s));
    const Declarations d = declarations(files);
    SymbolWalk out;
    for (const File& f : files)
        Walker(d, f, out).run();
    return out;
}

} // namespace vetra::test
