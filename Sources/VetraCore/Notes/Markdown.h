#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace vetra {

// The subset of Markdown that notes use, parsed into a flat list of blocks with inline runs:
// headings, paragraphs, bullet and numbered lists with nesting depth and task boxes, fenced
// code, quotes and rules; inline code, links, bare web addresses, wiki links, tags, bold,
// italic and strike-through. Also flips one task box in the raw text and decides which link
// targets may be opened. Pure; the patterns compile once and are shared by every thread.
namespace Markdown {

struct Inline;
using Runs = std::vector<Inline>;

struct Inline {
    enum class Kind { text, code, strong, em, strike, link, wiki, tag };
    Kind kind = Kind::text;
    QString text;   // text, code and tag: the text; link: the target; wiki: the target
    QString label;  // wiki: the label
    Runs runs;      // strong, em, strike and link: the inner runs

    static Inline plain(QString text) { return {Kind::text, std::move(text), {}, {}}; }
    static Inline code(QString text) { return {Kind::code, std::move(text), {}, {}}; }
    static Inline strong(Runs runs) { return {Kind::strong, {}, {}, std::move(runs)}; }
    static Inline em(Runs runs) { return {Kind::em, {}, {}, std::move(runs)}; }
    static Inline strike(Runs runs) { return {Kind::strike, {}, {}, std::move(runs)}; }
    static Inline link(QString href, Runs runs) { return {Kind::link, std::move(href), {}, std::move(runs)}; }
    static Inline wiki(QString target, QString label) { return {Kind::wiki, std::move(target), std::move(label), {}}; }
    static Inline tag(QString text) { return {Kind::tag, std::move(text), {}, {}}; }

    // The case name: "text", "code", "strong", "em", "strike", "link", "wiki" or "tag".
    QString kindName() const;
    bool operator==(const Inline&) const = default;
};

struct ListItem {
    struct Task {
        bool done = false;
        int line = 0; // the item's line in the parsed text, from 0
        bool operator==(const Task&) const = default;
    };
    Runs c;
    int depth = 0; // 0 to 3
    std::optional<Task> task;
    bool operator==(const ListItem&) const = default;
};

struct Block {
    enum class Kind { h, p, list, code, quote, hr };
    Kind kind = Kind::p;
    int level = 0;        // h: 1 to 6
    Runs runs;            // h, p, quote
    bool ordered = false; // list
    std::vector<ListItem> items; // list
    QString lang;         // code: the word after the fence
    QString code;         // code: the lines, joined with line feeds

    static Block heading(int level, Runs runs) { return {Kind::h, level, std::move(runs), false, {}, {}, {}}; }
    static Block paragraph(Runs runs) { return {Kind::p, 0, std::move(runs), false, {}, {}, {}}; }
    static Block list(bool ordered, std::vector<ListItem> items) {
        return {Kind::list, 0, {}, ordered, std::move(items), {}, {}};
    }
    static Block fenced(QString lang, QString code) { return {Kind::code, 0, {}, false, {}, std::move(lang), std::move(code)}; }
    static Block quote(Runs runs) { return {Kind::quote, 0, std::move(runs), false, {}, {}, {}}; }
    static Block rule() { return {Kind::hr, 0, {}, false, {}, {}, {}}; }

    // The case name: "h", "p", "list", "code", "quote" or "hr".
    QString kindName() const;
    bool operator==(const Block&) const = default;
};

std::vector<Block> parse(const QString& text);

// The blocks of a text with their inline text not yet parsed: what `parse` does before
// `parseInline`, for a reader that parses each block's runs only when it shows it.
struct OutlineItem {
    QString text;
    int depth = 0;
    std::optional<ListItem::Task> task;
    bool operator==(const OutlineItem&) const = default;
};
struct OutlineBlock {
    Block::Kind kind = Block::Kind::p;
    int level = 0;
    QString text; // h, p, quote: the inline text
    bool ordered = false;
    std::vector<OutlineItem> items;
    QString lang;
    QString code;
    bool operator==(const OutlineBlock&) const = default;
};
std::vector<OutlineBlock> outline(const QString& text);
// One outline block with its runs parsed: parse(text) is inlined() of each block of outline(text).
Block inlined(const OutlineBlock& block);
Runs parseInline(const QString& text);
// The text with the task box on `line` flipped; unchanged for a line out of range or a line
// without a box. Only the box changes: everything else stays byte for byte.
QString toggleTaskLine(const QString& text, int line);
// The target when it may be opened (http, https, mailto and obsidian links), else nothing.
std::optional<QString> safeHref(const QString& href);

} // namespace Markdown

} // namespace vetra
