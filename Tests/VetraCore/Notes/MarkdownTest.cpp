#include "VetraCore/Notes/Markdown.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::Markdown;

namespace {

// A compact picture of parsed runs: "text(a)", "strong[text(b)]", "link(h)[...]", "wiki(t|l)".
QString show(const Runs& runs);
QString show(const Inline& r) {
    switch (r.kind) {
    case Inline::Kind::text:
    case Inline::Kind::code:
    case Inline::Kind::tag:
        return r.kindName() + "(" + r.text + ")";
    case Inline::Kind::wiki:
        return "wiki(" + r.text + "|" + r.label + ")";
    case Inline::Kind::link:
        return "link(" + r.text + ")[" + show(r.runs) + "]";
    default:
        return r.kindName() + "[" + show(r.runs) + "]";
    }
}
QString show(const Runs& runs) {
    QStringList parts;
    for (const auto& r : runs)
        parts << show(r);
    return parts.join(' ');
}

QString show(const std::vector<Block>& blocks) {
    QStringList parts;
    for (const auto& b : blocks) {
        switch (b.kind) {
        case Block::Kind::h:
            parts << QStringLiteral("h%1{%2}").arg(b.level).arg(show(b.runs));
            break;
        case Block::Kind::list: {
            QStringList items;
            for (const auto& i : b.items) {
                QString item = QString::number(i.depth) + ":" + show(i.c);
                if (i.task) item += QStringLiteral(" [%1@%2]").arg(i.task->done ? "x" : " ").arg(i.task->line);
                items << item;
            }
            parts << (b.ordered ? "ol{" : "ul{") + items.join("; ") + "}";
            break;
        }
        case Block::Kind::code:
            parts << "code(" + b.lang + "){" + b.code + "}";
            break;
        case Block::Kind::hr:
            parts << "hr";
            break;
        default:
            parts << b.kindName() + "{" + show(b.runs) + "}";
        }
    }
    return parts.join(" | ");
}

} // namespace

TEST(MarkdownBlocks, Grammar) {
    const struct {
        const char* text;
        const char* blocks;
    } cases[] = {
        {"# Title #", "h1{text(Title)}"},
        {"####### x", "p{text(####### x)}"},
        {"#x", "p{tag(x)}"},
        {"a\nb\n\nc", "p{text(a b)} | p{text(c)}"},
        {"- a\n- b\n1. c", "ul{0:text(a); 0:text(b)} | ol{0:text(c)}"},
        {"- a\n- - -", "ul{0:text(a); 0:text(- -)}"},
        {"- - -", "hr"},
        {"***", "hr"},
        {"_ _ _", "hr"},
        {"l0\nl1\nl2\nl3\n  - [x] done", "p{text(l0 l1 l2 l3)} | ul{1:text(done) [x@4]}"},
        {"\t\t\t\t- deep", "ul{3:text(deep)}"},
        {"- [ ]", "ul{0:text([ ])}"},
        {"- [X] Big\n2) two", "ul{0:text(Big) [x@0]} | ol{0:text(two)}"},
        {"```js\nlet a\n\n  indented", "code(js){let a\n\n  indented}"},
        {"```\na\n````\nafter", "code(){a} | p{text(after)}"},
        {"~~~ py extra\nx\n~~~", "code(py){x}"},
        {"> a\n> > b\nnext", "quote{text(a > b)} | p{text(next)}"},
        {"a\r\nb\r\rc", "p{text(a b)} | p{text(c)}"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(parse(QString::fromUtf8(c.text))), QString::fromUtf8(c.blocks)) << c.text;
}

TEST(MarkdownBlocks, TaskLinesCountCarriageReturnLines) {
    const auto blocks = parse("- [ ] a\r- [x] b");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].items[1].task->line, 1);
    // toggleTaskLine splits at line feeds only, so that text is one line to it.
    EXPECT_EQ(toggleTaskLine("- [ ] a\r- [x] b", 1), "- [ ] a\r- [x] b");
}

TEST(MarkdownInline, Rules) {
    const struct {
        const char* text;
        const char* runs;
    } cases[] = {
        {"**bold** and *em*", "strong[text(bold)] text( and ) em[text(em)]"},
        {"`a*b*`", "code(a*b*)"},
        {"snake_case_name", "text(snake_case_name)"},
        {"_em_ here", "em[text(em)] text( here)"},
        {"__b__ ~~s~~", "strong[text(b)] text( ) strike[text(s)]"},
        {"see [[Page#Part|Label]]", "text(see ) wiki(Page|Label)"},
        {"![[Pic.png]]", "wiki(Pic.png|Pic.png)"},
        {"[[ Spaced ]]", "wiki(Spaced|Spaced)"},
        {"go to https://x/a.", "text(go to ) link(https://x/a)[text(https://x/a)] text(.)"},
        {"[**site**](<http://x> \"T\")", "link(http://x)[strong[text(site)]]"},
        {"![alt](pic.png)", "link(pic.png)[text(alt)]"},
        {"#tag and x #tag2/sub-a", "tag(tag) text( and x ) tag(tag2/sub-a)"},
        {"C# and &#35;", "text(C# and &#35;)"},
        {"**a `c` b**", "strong[text(a ) code(c) text( b)]"},
        {"`x`#t", "code(x) tag(t)"},
        // After a run the rest is read as a text of its own: a "#" right after a tag opens a
        // tag that the whole text would not allow.
        {"#a#b", "tag(a) tag(b)"},
        {"x_y_", "text(x_y_)"},
        {"plain", "text(plain)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(parseInline(QString::fromUtf8(c.text))), QString::fromUtf8(c.runs)) << c.text;
}

TEST(MarkdownTasks, ToggleTaskLine) {
    const QString text = "- [ ] a\n- [x] b";
    EXPECT_EQ(toggleTaskLine(text, 1), "- [ ] a\n- [ ] b");
    EXPECT_EQ(toggleTaskLine(text, 0), "- [x] a\n- [x] b");
    EXPECT_EQ(toggleTaskLine(text, 2), text);
    EXPECT_EQ(toggleTaskLine(text, -1), text);
    EXPECT_EQ(toggleTaskLine("plain", 0), "plain");
    EXPECT_EQ(toggleTaskLine("  3) [X]  done **x**  ", 0), "  3) [ ]  done **x**  ");
}

TEST(MarkdownLinks, SafeHref) {
    for (const char* ok : {"HTTPS://x", "http://a", "obsidian://open?vault=a", "MailTo:me@x"})
        EXPECT_EQ(safeHref(ok), QString(ok)) << ok;
    for (const char* no : {"ftp://x", "file:///etc", " https://x", "javascript:alert(1)", ""})
        EXPECT_FALSE(safeHref(no)) << no;
}

TEST(MarkdownInline, LongParagraphsParseInOnePass) {
    // Many runs in one paragraph: every rule keeps its next match, so the work grows with
    // the text, not with the text times the runs.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("word **b%1** _i_ `c` #t ").arg(i);
    const auto runs = parseInline(text);
    EXPECT_EQ(runs.size(), 4000u * 8 + 1);
    EXPECT_EQ(runs[1].kind, Inline::Kind::strong);
}
