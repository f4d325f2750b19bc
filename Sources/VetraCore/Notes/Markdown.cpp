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

// What "\s" matches in the engine's patterns: tab, line feed, form feed, carriage return and
// the Unicode separators.
bool isPatternSpace(QChar c) {
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
    }
}

// Where rule `rule` could next begin at or after `from`: the first character any match of
// it starts with (a match of a link may start one "!" earlier); -1 when there is none, so
// the engine need not look.
qsizetype nextTrigger(const QString& text, qsizetype from, int rule) {
    const QStringView view(text);
    const auto first = [&](std::initializer_list<char16_t> chars) {
        qsizetype best = -1;
        for (const char16_t c : chars) {
            const qsizetype at = view.indexOf(QChar(c), from);
            if (at >= 0 && (best < 0 || at < best)) best = at;
        }
        return best;
    };
    switch (rule) {
    case 0: return first({u'`'});
    case 1:
    case 2: {
        const qsizetype at = first({u'['});
        return at > from && text[at - 1] == u'!' ? at - 1 : at;
    }
    case 3: return view.indexOf(QLatin1String("http"), from);
    case 4:
    case 6: return first({u'*', u'_'});
    case 5: return first({u'~'});
    default: return first({u'#'});
    }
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
    // Text with none of the characters a run can begin with is one plain run.
    bool marked = text.contains(QLatin1String("http"));
    for (qsizetype i = 0; !marked && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        marked = c == u'`' || c == u'[' || c == u'*' || c == u'_' || c == u'~' || c == u'#';
    }
    if (!marked) {
        out.push_back(Inline::plain(text));
        return out;
    }
    const auto& rules = inlineRules();
    // One set of scanners per depth of nesting (a run's label is parsed inside its text's
    // parse), kept for the thread so no parse builds the engine's matchers again.
    struct Scanners {
        std::array<std::unique_ptr<JSRe::Scanner>, 8> main, front;
    };
    thread_local std::vector<std::unique_ptr<Scanners>> pool;
    thread_local size_t depth = 0;
    struct Deeper {
        Deeper() { ++depth; }
        ~Deeper() { --depth; }
    } deeper;
    if (pool.size() < depth) {
        auto set = std::make_unique<Scanners>();
        for (size_t r = 0; r < rules.size(); ++r) {
            set->main[r] = std::make_unique<JSRe::Scanner>(rules[r].re);
            if (rules[r].front) set->front[r] = std::make_unique<JSRe::Scanner>(*rules[r].front);
        }
        pool.push_back(std::move(set));
    }
    Scanners& scanners = *pool[depth - 1];
    for (size_t r = 0; r < rules.size(); ++r) {
        scanners.main[r]->reset(text);
        if (scanners.front[r]) scanners.front[r]->reset(text);
    }
    // Each rule keeps its next match. A match found for an earlier rest is still the first
    // one in a later rest that begins at or before it; only at the very start of the rest
    // can a rule with a front condition find a match it could not find inside the text,
    // which its front pattern, tried right there, finds.
    struct Next {
        std::optional<JSRe::Match> match;
        bool searched = false;
    };
    std::array<Next, 8> next;
    qsizetype cut = 0;
    while (cut < text.size()) {
        int best = -1;
        for (int r = 0; r < int(rules.size()); ++r) {
            Next& n = next[r];
            if (!n.searched || (n.match && n.match->location < cut)) {
                const qsizetype from = nextTrigger(text, cut, r);
                n.match = from < 0 ? std::nullopt : scanners.main[r]->find(from);
                n.searched = true;
            }
            if (scanners.front[r] && cut > 0)
                if (auto here = scanners.front[r]->lookingAt(cut)) n.match = std::move(here);
            if (n.match && (best < 0 || n.match->location < next[best].match->location)) best = r;
        }
        if (best < 0) {
            out.push_back(Inline::plain(text.mid(cut)));
            break;
        }
        // The match is copied: making its run parses the run's label with the next depth's
        // scanners, and this depth's own may be asked again afterwards.
        const JSRe::Match m = *next[best].match;
        if (m.location > cut) out.push_back(Inline::plain(text.mid(cut, m.location - cut)));
        out.push_back(rules[best].make(m.groups));
        cut = m.location + m.length;
    }
    return out;
}

std::vector<OutlineBlock> outline(const QString& text) {
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(u'\r', u'\n');
    const QStringList lines = normal.split(u'\n');

    // The line patterns, each tried only on a line whose first character could begin it.
    JSRe::Scanner fence(fenceRE()), heading(headingRE()), rule(hrRE()), list(listRE());
    const auto match = [](JSRe::Scanner& scanner, const QString& line) {
        scanner.reset(line);
        return scanner.find(0);
    };
    const auto firstVisible = [](const QString& line) -> char16_t {
        for (const QChar c : line)
            if (!c.isSpace()) return c.unicode();
        return 0;
    };
    const auto listLine = [&](const QString& line) -> std::optional<JSRe::Match> {
        const char16_t c = firstVisible(line);
        if (!(c == u'-' || c == u'*' || c == u'+' || QChar::isDigit(c))) return std::nullopt;
        return match(list, line);
    };

    std::vector<OutlineBlock> blocks;
    QStringList pending;
    const auto flush = [&] {
        if (pending.isEmpty()) return;
        blocks.push_back({Block::Kind::p, 0, pending.join(u' '), false, {}, {}, {}});
        pending.clear();
    };

    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i];
        const QString t = line.trimmed();
        const char16_t first = t.isEmpty() ? 0 : t[0].unicode();
        if (first == u'`' || first == u'~') {
            if (const auto f = match(fence, t)) {
                flush();
                const QString mark = group(f->groups, 1);
                QStringList code;
                qsizetype j = i + 1;
                while (j < lines.size() && !lines[j].trimmed().startsWith(mark))
                    code.append(lines[j++]);
                blocks.push_back({Block::Kind::code, 0, {}, false, {}, group(f->groups, 2), code.join(u'\n')});
                i = j + 1;
                continue;
            }
        }
        if (t.isEmpty()) {
            flush();
            ++i;
            continue;
        }
        if (first == u'#') {
            if (const auto h = match(heading, t)) {
                flush();
                blocks.push_back({Block::Kind::h, int(group(h->groups, 1).size()), group(h->groups, 2), false, {}, {}, {}});
                ++i;
                continue;
            }
        }
        if ((first == u'-' || first == u'*' || first == u'_') && match(rule, t)) {
            flush();
            blocks.push_back({Block::Kind::hr, 0, {}, false, {}, {}, {}});
            ++i;
            continue;
        }
        if (first == u'>') {
            flush();
            QStringList parts;
            while (i < lines.size()) {
                const QString q = lines[i].trimmed();
                if (!q.startsWith(u'>')) break;
                // "^>\s?": the mark and one white-space character after it.
                qsizetype cut = 1;
                if (cut < q.size() && isPatternSpace(q[cut])) ++cut;
                parts.append(q.mid(cut));
                ++i;
            }
            blocks.push_back({Block::Kind::quote, 0, parts.join(u' '), false, {}, {}, {}});
            continue;
        }
        if (const auto head = listLine(line)) {
            flush();
            // A marker of digits (the other markers are one of "-", "*" and "+").
            const auto numbered = [](const JSRe::Match& m) {
                const QString marker = group(m.groups, 2);
                return !marker.isEmpty() && marker[0].isDigit();
            };
            const bool ordered = numbered(*head);
            std::vector<OutlineItem> items;
            std::optional<JSRe::Match> m = head;
            while (i < lines.size()) {
                if (!items.empty()) m = listLine(lines[i]);
                if (!m || numbered(*m) != ordered) break;
                OutlineItem item;
                QString indent = group(m->groups, 1);
                indent.replace(u'\t', QLatin1String("  "));
                item.depth = int(std::min<qsizetype>(3, indent.size() / 2));
                item.text = group(m->groups, 4);
                if (const auto box = m->groups.value(3))
                    item.task = ListItem::Task{*box != QLatin1String(" "), int(i)};
                items.push_back(std::move(item));
                ++i;
            }
            blocks.push_back({Block::Kind::list, 0, {}, ordered, std::move(items), {}, {}});
            continue;
        }
        pending.append(t);
        ++i;
    }
    flush();
    return blocks;
}

Block inlined(const OutlineBlock& b) {
    switch (b.kind) {
    case Block::Kind::h: return Block::heading(b.level, parseInline(b.text));
    case Block::Kind::p: return Block::paragraph(parseInline(b.text));
    case Block::Kind::quote: return Block::quote(parseInline(b.text));
    case Block::Kind::code: return Block::fenced(b.lang, b.code);
    case Block::Kind::hr: return Block::rule();
    case Block::Kind::list: {
        std::vector<ListItem> items;
        items.reserve(b.items.size());
        for (const OutlineItem& i : b.items)
            items.push_back({parseInline(i.text), i.depth, i.task});
        return Block::list(b.ordered, std::move(items));
    }
    }
    return Block::rule();
}

std::vector<Block> parse(const QString& text) {
    const std::vector<OutlineBlock> plan = outline(text);
    std::vector<Block> blocks;
    blocks.reserve(plan.size());
    for (const OutlineBlock& b : plan)
        blocks.push_back(inlined(b));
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
