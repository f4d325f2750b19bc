#pragma once

// The symbol names the app's sources hand to its drawing, read from the sources themselves.
//
// A name reaches the drawing as a string literal in one of the places the sources keep for
// symbols, each told by a name that says "symbol" (a word ending in symbol, sym, icon or glyph,
// or a parameter `name` of a function whose own name says symbol):
// - an argument of a function, constructor or lambda at such a parameter (`SymbolView("clock",
//   ...)`, `SymbolIcons::paint(p, r, "xmark", c)`), conditional arguments included;
// - a field so named of a plain struct, given positionally (`{"Open", "globe", ...}` for a
//   struct declared with the symbol second, in a declaration, an assignment, a `return`, an
//   element of a list or array, an `append`) or by its designator (`.symbol = "globe"`);
// - an assignment to a variable or field so named (`symbol = "globe"`);
// - what a function so named returns (`QString symbol() const { return "globe"; }`);
// - every literal of a table so named (`static const char* symbols[] = {...}`).
// Only literals shaped like symbol names (lower-case words joined by dots) count. A name put
// together from parts (`base + ".fill"`) is reported apart, with its literal part.
#include <QList>
#include <QString>

namespace vetra::test {

struct SourceFile {
    QString path;
    QString text;
};

struct SymbolUse {
    QString name;
    QString file;
    int line = 0;
    // How it was found, for a failure's message ("argument of SymbolView", ...).
    QString how;
};

struct SymbolWalk {
    QList<SymbolUse> names;
    // Names built from parts: the literal part (".fill") where the name is made.
    QList<SymbolUse> suffixes;
};

// Every *.cpp and *.h under `root`, read whole.
QList<SourceFile> sourceTree(const QString& root);
SymbolWalk walkSymbols(const QList<SourceFile>& files);

} // namespace vetra::test
