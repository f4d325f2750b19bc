#include "VetraCore/Notes/Markdown.h"

#include "VetraCore/Support/JSRegex.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>

namespace vetra {

namespace markdownDetail {

using Groups = QList<std::optional<QString>>;

QString group(const Groups& groups, int i) { return groups.value(i).value_or(QString()); }

// One inline rule: its pattern, the run it makes of a match, and for a pattern with a
// condition on what stands before it (a look-behind or a word boundary at its front) the
// pattern as it reads at the very start of a text, where nothing stands before it.
struct InlineRule {
    JSRe re;
    std::optional<JSRe> front;
    std::function<Markdown::Inline(const Groups&)> make;
};

const std::array<InlineRule, 8>& inlineRules() {
    using Markdown::Inline;
    // Compiled once; a function-local static is initialised once even when two threads
    // arrive together.
    static const std::array<InlineRule, 8> rules{{
        {JSRe(QStringLiteral("`([^`]+)`")), std::nullopt, [](const Groups& g) { return Inline::code(group(g, 1)); }},
        {JSRe(QStringLiteral("!?\\[\\[([^\\]|#]+)(?:#[^\\]|]*)?(?:\\|([^\\]]+))?\\]\\]")), std::nullopt,
         [](const Groups& g) {
             const QString target = group(g, 1).trimmed();
             const QString label = g.value(2) ? g.value(2)->trimmed() : target;
             return Inline::wiki(target, label);
         }},
        {JSRe(QStringLiteral("!?\\[([^\\]]+)\\]\\(\\s*<?([^)\\s>]+)>?(?:\\s+\"[^\"]*\")?\\s*\\)")), std::nullopt,
         [](const Groups& g) { return Inline::link(group(g, 2), Markdown::parseInline(group(g, 1))); }},
        {JSRe(QStringLiteral("\\bhttps?://[^\\s<>()]+[^\\s<>().,;:!?'\"]")),
         JSRe(QStringLiteral("https?://[^\\s<>()]+[^\\s<>().,;:!?'\"]")),
         [](const Groups& g) { return Inline::link(group(g, 0), {Inline::plain(group(g, 0))}); }},
        {JSRe(QStringLiteral("\\*\\*(?=\\S)(.+?)\\*\\*|__(?=\\S)(.+?)__")), std::nullopt,
         [](const Groups& g) { return Inline::strong(Markdown::parseInline(g.value(1) ? *g.value(1) : group(g, 2))); }},
        {JSRe(QStringLiteral("~~(?=\\S)(.+?)~~")), std::nullopt,
         [](const Groups& g) { return Inline::strike(Markdown::parseInline(group(g, 1))); }},
        {JSRe(QStringLiteral("\\*(?=\\S)([^*]+?)\\*|(?<![A-Za-z0-9_])_(?=\\S)([^_]+?)_(?![A-Za-z0-9_])")),
         JSRe(QStringLiteral("\\*(?=\\S)([^*]+?)\\*|_(?=\\S)([^_]+?)_(?![A-Za-z0-9_])")),
         [](const Groups& g) { return Inline::em(Markdown::parseInline(g.value(1) ? *g.value(1) : group(g, 2))); }},
        {JSRe(QStringLiteral("(?<![A-Za-z0-9_&#])#(\\p{L}[\\p{L}\\p{N}_/-]*)")),
         JSRe(QStringLiteral("#(\\p{L}[\\p{L}\\p{N}_/-]*)")),
         [](const Groups& g) { return Inline::tag(group(g, 1)); }},
    }};
    return rules;
}

const JSRe& listRE() {
    static const JSRe re(QStringLiteral("^(\\s*)([-*+]|\\d+[.)])\\s+(?:\\[([ xX])\\]\\s+)?(.*)$"));
    return re;
}
const JSRe& taskLineRE() {
    static const JSRe re(QStringLiteral("^(\\s*(?:[-*+]|\\d+[.)])\\s+\\[)([ xX])(\\]\\s+)"));
    return re;
}
const JSRe& fenceRE() {
    static const JSRe re(QStringLiteral("^(```|~~~)\\s*([\\w+-]*)"));
    return re;
}
const JSRe& headingRE() {
    static const JSRe re(QStringLiteral("^(#{1,6})\\s+(.*?)\\s*#*$"));
    return re;
}
const JSRe& hrRE() {
    static const JSRe re(QStringLiteral("^([-*_])(\\s*\\1){2,}$"));
    return re;
}
const JSRe& digitRE() {
    static const JSRe re(QStringLiteral("\\d"));
    return re;
}
const JSRe& quoteMarkRE() {
    static const JSRe re(QStringLiteral("^>\\s?"));
    return re;
}

} // namespace markdownDetail

using namespace markdownDetail;

namespace Markdown {

QString Inline::kindName() const {
    static const char* const names[] = {"text", "code", "strong", "em", "strike", "link", "wiki", "tag"};
    return QString::fromLatin1(names[int(kind)]);
}

QString Block::kindName() const {
    static const char* const names[] = {"h", "p", "list", "code", "quote", "hr"};
    return QString::fromLatin1(names[int(kind)]);
}

Runs parseInline(const QString& text) {
    Runs out;
    if (text.isEmpty()) return out;
    const auto& rules = inlineRules();
    // Each rule keeps its next match. A match found for an earlier rest is still the first
    // one in a later rest that begins at or before it; only at the very start of the rest
    // can a rule with a front condition find a match it could not find inside the text,
    // which its front pattern, tried right there, finds.
    struct Next {
        std::optional<JSRe::Match> match;
        bool searched = false;
    };
    std::vector<std::unique_ptr<JSRe::Scanner>> scanners, fronts;
    scanners.reserve(rules.size());
    fronts.reserve(rules.size());
    for (const auto& rule : rules) {
        scanners.push_back(std::make_unique<JSRe::Scanner>(rule.re, text));
        fronts.push_back(rule.front ? std::make_unique<JSRe::Scanner>(*rule.front, text) : nullptr);
    }
    std::array<Next, 8> next;
    qsizetype cut = 0;
    while (cut < text.size()) {
        int best = -1;
        for (int r = 0; r < int(rules.size()); ++r) {
            Next& n = next[r];
            if (!n.searched || (n.match && n.match->location < cut)) {
                n.match = scanners[r]->find(cut);
                n.searched = true;
            }
            if (fronts[r] && cut > 0)
                if (auto here = fronts[r]->lookingAt(cut)) n.match = std::move(here);
            if (n.match && (best < 0 || n.match->location < next[best].match->location)) best = r;
        }
        if (best < 0) {
            out.push_back(Inline::plain(text.mid(cut)));
            break;
        }
        const JSRe::Match& m = *next[best].match;
        if (m.location > cut) out.push_back(Inline::plain(text.mid(cut, m.location - cut)));
        out.push_back(rules[best].make(m.groups));
        cut = m.location + m.length;
    }
    return out;
}

std::vector<Block> parse(const QString& text) {
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    const QStringList lines = normal.split(u'\n');

    std::vector<Block> blocks;
    QStringList pending;
    const auto flush = [&] {
        if (pending.isEmpty()) return;
        blocks.push_back(Block::paragraph(parseInline(pending.join(u' '))));
        pending.clear();
    };

    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i];
        const QString t = line.trimmed();
        if (const auto fence = fenceRE().exec(t)) {
            flush();
            const QString mark = group(fence->groups, 1);
            QStringList code;
            qsizetype j = i + 1;
            while (j < lines.size() && !lines[j].trimmed().startsWith(mark))
                code.append(lines[j++]);
            blocks.push_back(Block::fenced(group(fence->groups, 2), code.join(u'\n')));
            i = j + 1;
            continue;
        }
        if (t.isEmpty()) {
            flush();
            ++i;
            continue;
        }
        if (const auto h = headingRE().exec(t)) {
            flush();
            blocks.push_back(Block::heading(int(group(h->groups, 1).size()), parseInline(group(h->groups, 2))));
            ++i;
            continue;
        }
        if (hrRE().test(t)) {
            flush();
            blocks.push_back(Block::rule());
            ++i;
            continue;
        }
        if (t.startsWith(u'>')) {
            flush();
            QStringList parts;
            while (i < lines.size()) {
                const QString q = lines[i].trimmed();
                if (!q.startsWith(u'>')) break;
                parts.append(quoteMarkRE().replaceAll(q, QString()));
                ++i;
            }
            blocks.push_back(Block::quote(parseInline(parts.join(u' '))));
            continue;
        }
        if (const auto first = listRE().exec(line)) {
            flush();
            const bool ordered = digitRE().test(group(first->groups, 2));
            std::vector<ListItem> items;
            while (i < lines.size()) {
                const auto m = listRE().exec(lines[i]);
                if (!m || digitRE().test(group(m->groups, 2)) != ordered) break;
                ListItem item;
                QString indent = group(m->groups, 1);
                indent.replace(u'\t', QLatin1String("  "));
                item.depth = int(std::min<qsizetype>(3, indent.size() / 2));
                item.c = parseInline(group(m->groups, 4));
                if (const auto box = m->groups.value(3))
                    item.task = ListItem::Task{*box != QLatin1String(" "), int(i)};
                items.push_back(std::move(item));
                ++i;
            }
            blocks.push_back(Block::list(ordered, std::move(items)));
            continue;
        }
        pending.append(t);
        ++i;
    }
    flush();
    return blocks;
}

QString toggleTaskLine(const QString& text, int line) {
    QStringList lines = text.split(u'\n');
    if (line < 0 || line >= lines.size()) return text;
    const QString& target = lines[line];
    const auto m = taskLineRE().exec(target);
    if (!m) return text;
    const QString box = group(m->groups, 2);
    const QString mark = box == QLatin1String(" ") ? QStringLiteral("x") : QStringLiteral(" ");
    lines[line] = target.left(m->location) + group(m->groups, 1) + mark + group(m->groups, 3) +
                  target.mid(m->location + m->length);
    return lines.join(u'\n');
}

std::optional<QString> safeHref(const QString& href) {
    static const JSRe allowed(QStringLiteral("^(https?:|mailto:|obsidian:)"), QStringLiteral("i"));
    if (allowed.test(href)) return href;
    return std::nullopt;
}

} // namespace Markdown

} // namespace vetra
