#include "VetraNative/Notes/Views/MarkdownView.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Notes/WorkOpen.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vetra {

using Markdown::Block;
using Markdown::Inline;
using Markdown::ListItem;
using Markdown::Runs;

namespace markdownViewDetail {

// A font by role, or the system's monospaced face.
struct FontSpec {
    Theme::Face face = Theme::Face::text;
    double size = 13;
    double weight = 400;
    bool italic = false;
    bool systemMono = false;
    double tracking = 0; // absolute letter spacing in points

    QFont font() const {
        QFont f;
        if (systemMono) {
            f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            f.setPixelSize(std::max(1, int(std::lround(size))));
        } else {
            f = Theme::font(face, size, weight);
        }
        f.setItalic(italic);
        if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        return f;
    }
    bool operator==(const FontSpec&) const = default;
};

// What a face gives the estimates and the drawing, made once per view and face.
struct FontFacts {
    QFont font;
    double charWidth = 7;
    double height = 16;
    double ascent = 12;
    double strikeOut = 4;
};

FontSpec textFont(double weight = 400, bool italic = false) { return {Theme::Face::text, 13, weight, italic, false, 0}; }
FontSpec monoFont() { return {Theme::Face::mono, 13, 400, false, true, 0}; }

struct Seg {
    int start = 0, length = 0;
    QString ink, background, href;
    bool strike = false, underline = false;
    std::optional<FontSpec> font;
};

// Draws the lines of a code box that fall in `visible`, from `origin` (the box's top left),
// 12 points in and 8 down.
void paintCodeLines(QPainter& p, const QStringList& lines, QPointF origin, const QRectF& visible, ThemeName scheme) {
    const QFont font = monoFont().font();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    const double line = fm.lineSpacing();
    const int first = std::max(0, int((visible.top() - origin.y() - 8) / line));
    const int last = std::min(int(lines.size()) - 1, int((visible.bottom() - origin.y() - 8) / line) + 1);
    for (int i = first; i <= last; ++i)
        p.drawText(QPointF(origin.x() + 12, origin.y() + 8 + i * line + fm.ascent()), lines[i]);
}

// The text of a code box too wide for the view, inside its own sideways scroller.
class CodeText : public QWidget {
public:
    CodeText(const QStringList& lines, QSizeF size, QWidget* parent) : QWidget(parent), lines_(lines) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        paintCodeLines(p, lines_, QPointF(0, 0), QRectF(e->rect()), tileScheme(this));
    }

private:
    QStringList lines_;
};

QTextCharFormat formatOf(const Seg& s, ThemeName scheme) {
    QTextCharFormat f;
    if (s.font) f.setFont(s.font->font(), QTextCharFormat::FontPropertiesAll);
    if (!s.ink.isEmpty()) f.setForeground(TokenStyle::resolved(s.ink, scheme));
    if (!s.background.isEmpty()) f.setBackground(TokenStyle::resolved(s.background, scheme));
    if (s.strike) f.setFontStrikeOut(true);
    if (s.underline) f.setFontUnderline(true);
    return f;
}

} // namespace markdownViewDetail

using namespace markdownViewDetail;

struct MarkdownView::Piece {
    enum class Kind { h, p, quote, item, code, hr };
    Kind kind = Kind::p;
    QString text;
    std::vector<Seg> segs;
    // The inline text not parsed yet (it is parsed when the piece is first laid out); while
    // it waits, `text` holds it too, for the estimates.
    std::optional<QString> raw;
    FontSpec base = textFont();
    QString ink = QStringLiteral("ink");
    double lineSpacing = 0;
    double indent = 0;   // where the text starts
    double topPad = 0;   // space above (headings)
    double spaceAfter = 8;
    bool quoteBar = false;
    // List items.
    double itemInset = 0; // where the marker or box starts
    QString marker;
    std::optional<ListItem::Task> task;
    // Code: drawn by the view while it fits, in a sideways scroller of its own (made when it
    // first comes into view) when it is wider.
    QStringList codeLines;
    double codeWidth = 0;
    double codeHeight = 0;
    QScrollArea* area = nullptr;

    // Layout at one width (exact), else an estimate.
    std::unique_ptr<QTextLayout> layout;
    double layoutWidth = -1;
    ThemeName layoutScheme = ThemeName::light;
    double textHeight = 0;
    double y = 0;
    double height = 0;

    // The base face's facts, for estimates before the text is laid out.
    double charWidth = 7;
    double lineHeight = 16;

    bool isText() const { return kind != Kind::code && kind != Kind::hr; }
    bool exactAt(double width) const { return !isText() || (layout && layoutWidth == width); }
    double available(double width) const { return std::max(1.0, width - indent); }
    double estimate(double width) const {
        if (kind == Kind::code) return codeHeight;
        if (kind == Kind::hr) return 1;
        const double lines = std::max(1.0, std::ceil(charWidth * double(text.size()) / available(width)));
        return lines * lineHeight + (lines - 1) * lineSpacing;
    }
};

MarkdownView::MarkdownView(std::vector<Markdown::OutlineBlock> blocks, int offset,
                           std::function<QString(const QString&)> wikiURL, std::function<void(int)> tick, QWidget* parent)
    : QWidget(parent), offset_(offset), wikiURL_(std::move(wikiURL)), tick_(std::move(tick)), idle_(new QTimer(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    build(blocks);
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, &MarkdownView::idleStep);
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] { update(); });
    connect(&ThemeController::shared(), &ThemeController::skinChanged, this, [this] {
        dropLayouts();
        updateGeometry();
        update();
    });
}

MarkdownView::MarkdownView(std::vector<Block> blocks, int offset, std::function<QString(const QString&)> wikiURL,
                           std::function<void(int)> tick, QWidget* parent)
    : MarkdownView(outlineOf(blocks), offset, std::move(wikiURL), std::move(tick), parent) {
    // The pieces follow the blocks in order: one per block, one per list item.
    size_t at = 0;
    for (const Block& b : blocks) {
        if (b.kind == Block::Kind::list) {
            for (const ListItem& item : b.items)
                ready(*pieces_[at++], item.c);
        } else if (b.kind == Block::Kind::code || b.kind == Block::Kind::hr) {
            ++at;
        } else {
            ready(*pieces_[at++], b.runs);
        }
    }
}

std::vector<Markdown::OutlineBlock> MarkdownView::outlineOf(const std::vector<Block>& blocks) {
    std::vector<Markdown::OutlineBlock> out;
    out.reserve(blocks.size());
    for (const Block& b : blocks) {
        Markdown::OutlineBlock o{b.kind, b.level, {}, b.ordered, {}, b.lang, b.code};
        for (const ListItem& item : b.items)
            o.items.push_back({{}, item.depth, item.task});
        out.push_back(std::move(o));
    }
    return out;
}

void MarkdownView::ready(Piece& pc, const Runs& runs) const {
    pc.raw.reset();
    pc.text.clear();
    pc.segs.clear();
    fillRuns(pc, runs);
}

void MarkdownView::ensureRuns(Piece& pc) const {
    if (!pc.raw) return;
    const QString raw = *pc.raw;
    ready(pc, Markdown::parseInline(raw));
}

MarkdownView::~MarkdownView() = default;

void MarkdownView::fillRuns(Piece& target, const Runs& top) const {
    // Appends a run's text to the piece, with the attribute of the run laid over its whole
    // extent: an outer run's attribute replaces the same attribute of the runs inside it and
    // keeps the others (a code span in bold takes the bold face and keeps its ground).
    std::function<void(const Runs&, Piece&)> appendRuns;
    const auto cover = [](Piece& pc, size_t from, int start, int end) {
        std::vector<Seg> out;
        int pos = start;
        for (size_t i = from; i < pc.segs.size(); ++i) {
            const Seg& s = pc.segs[i];
            if (s.start > pos) out.push_back(Seg{pos, s.start - pos, {}, {}, {}, false, false, std::nullopt});
            out.push_back(s);
            pos = s.start + s.length;
        }
        if (end > pos) out.push_back(Seg{pos, end - pos, {}, {}, {}, false, false, std::nullopt});
        pc.segs.resize(from);
        pc.segs.insert(pc.segs.end(), out.begin(), out.end());
    };
    const auto around = [&](Piece& pc, const Runs& runs, const std::function<void(Seg&)>& apply) {
        const size_t from = pc.segs.size();
        const int start = int(pc.text.size());
        appendRuns(runs, pc);
        const int end = int(pc.text.size());
        if (end == start) return;
        cover(pc, from, start, end);
        for (size_t i = from; i < pc.segs.size(); ++i)
            apply(pc.segs[i]);
    };
    appendRuns = [&](const Runs& runs, Piece& pc) {
        for (const Inline& r : runs) {
            switch (r.kind) {
            case Inline::Kind::text:
                pc.text += r.text;
                break;
            case Inline::Kind::code: {
                const int start = int(pc.text.size());
                pc.text += u' ' + r.text + u' ';
                pc.segs.push_back(Seg{start, int(pc.text.size()) - start, {}, QStringLiteral("wash-1"), {}, false, false,
                                      monoFont()});
                break;
            }
            case Inline::Kind::strong:
                around(pc, r.runs, [](Seg& s) { s.font = textFont(600); });
                break;
            case Inline::Kind::em:
                around(pc, r.runs, [](Seg& s) { s.font = textFont(400, true); });
                break;
            case Inline::Kind::strike:
                around(pc, r.runs, [](Seg& s) { s.strike = true; });
                break;
            case Inline::Kind::link: {
                const auto safe = Markdown::safeHref(r.text);
                const QUrl url(safe.value_or(QString()), QUrl::StrictMode);
                if (!safe || !url.isValid()) {
                    appendRuns(r.runs, pc);
                    break;
                }
                const QString href = url.toString(QUrl::FullyEncoded);
                around(pc, r.runs, [href](Seg& s) {
                    s.href = href;
                    s.ink = QStringLiteral("ink-blue");
                    s.underline = true;
                });
                break;
            }
            case Inline::Kind::wiki: {
                const int start = int(pc.text.size());
                pc.text += r.label;
                const QUrl url(wikiURL_ ? wikiURL_(r.text) : QString(), QUrl::StrictMode);
                pc.segs.push_back(Seg{start, int(r.label.size()), QStringLiteral("ink-blue"), {},
                                      url.isValid() && !url.isEmpty() ? url.toString(QUrl::FullyEncoded) : QString(),
                                      false, true, std::nullopt});
                break;
            }
            case Inline::Kind::tag: {
                const int start = int(pc.text.size());
                pc.text += u'#' + r.text;
                pc.segs.push_back(Seg{start, int(pc.text.size()) - start, QStringLiteral("ink-pink"), {}, {}, false, false,
                                      std::nullopt});
                break;
            }
            }
        }
    };

    appendRuns(top, target);
}

void MarkdownView::build(const std::vector<Markdown::OutlineBlock>& blocks) {
    const double tracking = spec(Theme::skin()).fonts.tracking;
    for (const Markdown::OutlineBlock& b : blocks) {
        switch (b.kind) {
        case Block::Kind::h: {
            auto pc = std::make_unique<Piece>();
            pc->kind = Piece::Kind::h;
            const double size = b.level == 1 ? 15 : 13;
            pc->base = FontSpec{Theme::Face::display, size, 600, false, false, size * -0.01 * tracking};
            pc->ink = b.level <= 2 ? QStringLiteral("ink") : QStringLiteral("muted-deep");
            pc->topPad = 8;
            pc->raw = b.text;
            pc->text = b.text;
            pieces_.push_back(std::move(pc));
            break;
        }
        case Block::Kind::p:
        case Block::Kind::quote: {
            auto pc = std::make_unique<Piece>();
            const bool quote = b.kind == Block::Kind::quote;
            pc->kind = quote ? Piece::Kind::quote : Piece::Kind::p;
            pc->lineSpacing = 3;
            if (quote) {
                pc->ink = QStringLiteral("muted-deep");
                pc->indent = 12;
                pc->quoteBar = true;
            }
            pc->raw = b.text;
            pc->text = b.text;
            pieces_.push_back(std::move(pc));
            break;
        }
        case Block::Kind::list: {
            const bool bare = std::any_of(b.items.begin(), b.items.end(),
                                          [](const Markdown::OutlineItem& i) { return i.task.has_value(); });
            const QFontMetricsF fm(textFont().font());
            for (size_t i = 0; i < b.items.size(); ++i) {
                const Markdown::OutlineItem& item = b.items[i];
                auto pc = std::make_unique<Piece>();
                pc->kind = Piece::Kind::item;
                pc->itemInset = (bare ? 0 : 4) + item.depth * 16;
                pc->task = item.task;
                double lead = 0;
                if (item.task) {
                    lead = 16 + 8;
                    if (item.task->done) pc->ink = QStringLiteral("muted-deep");
                } else if (!bare) {
                    pc->marker = b.ordered ? QString::number(i + 1) + u'.' : QStringLiteral("\u2022");
                    lead = fm.horizontalAdvance(pc->marker) + 8;
                }
                pc->indent = pc->itemInset + lead;
                pc->spaceAfter = i + 1 < b.items.size() ? 2 : 8;
                pc->raw = item.text;
                pc->text = item.text;
                pieces_.push_back(std::move(pc));
            }
            break;
        }
        case Block::Kind::code: {
            auto pc = std::make_unique<Piece>();
            pc->kind = Piece::Kind::code;
            pc->text = b.code;
            pc->raw.reset();
            pc->codeLines = b.code.split(u'\n');
            qsizetype longest = 0;
            for (const QString& l : pc->codeLines)
                longest = std::max(longest, l.size());
            const QFontMetricsF mono(monoFont().font());
            // A monospaced face: every character is as wide as the next.
            pc->codeWidth = std::ceil(mono.horizontalAdvance(QStringLiteral("M")) * double(longest)) + 24;
            pc->codeHeight = std::ceil(mono.lineSpacing() * double(pc->codeLines.size())) + 16;
            pieces_.push_back(std::move(pc));
            break;
        }
        case Block::Kind::hr: {
            auto pc = std::make_unique<Piece>();
            pc->kind = Piece::Kind::hr;
            pieces_.push_back(std::move(pc));
            break;
        }
        }
    }
    if (!pieces_.empty()) pieces_.back()->spaceAfter = 0;
    for (auto& pc : pieces_) {
        const FontFacts& f = facts(pc->base);
        pc->charWidth = f.charWidth;
        pc->lineHeight = f.height;
    }
}

const FontFacts& MarkdownView::facts(const FontSpec& spec) const {
    // A view uses a handful of faces: a short list beats hashing a key for every piece.
    for (const auto& [known, f] : fonts_)
        if (known == spec) return *f;
    FontFacts f;
    f.font = spec.font();
    const QFontMetricsF fm(f.font);
    f.charWidth = fm.averageCharWidth();
    f.height = fm.height();
    f.ascent = fm.ascent();
    f.strikeOut = fm.strikeOutPos();
    fonts_.emplace_back(spec, std::make_unique<FontFacts>(f));
    return *fonts_.back().second;
}

int MarkdownView::pieceCount() const { return int(pieces_.size()); }

void MarkdownView::layOut(Piece& pc, double width) const {
    if (!pc.isText()) return;
    ensureRuns(pc);
    const ThemeName scheme = tileScheme(this);
    auto layout = std::make_unique<QTextLayout>(pc.text, facts(pc.base).font);
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(qsizetype(pc.segs.size()));
    for (const Seg& s : pc.segs)
        ranges.append({s.start, s.length, formatOf(s, scheme)});
    layout->setFormats(ranges);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const double avail = pc.available(width);
    double y = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(avail);
        line.setPosition(QPointF(0, y));
        y += line.height() + pc.lineSpacing;
    }
    layout->endLayout();
    pc.textHeight = std::max(0.0, y - (layout->lineCount() > 0 ? pc.lineSpacing : 0));
    pc.layout = std::move(layout);
    pc.layoutWidth = width;
    pc.layoutScheme = scheme;
}

void MarkdownView::place(double width) const {
    double y = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& pc = *pieces_[i];
        pc.y = y;
        const double body = pc.exactAt(width) ? (pc.isText() ? pc.textHeight : pc.estimate(width)) : pc.estimate(width);
        pc.height = pc.topPad + body;
        y += pc.height + pc.spaceAfter;
    }
    total_ = y + 16;
    placedWidth_ = width;
}

int MarkdownView::heightForWidth(int width) const {
    place(width);
    return int(std::ceil(total_));
}

QSize MarkdownView::sizeHint() const {
    const double w = width() > 0 ? width() : 264;
    place(w);
    return QSize(int(w), int(std::ceil(total_)));
}

int MarkdownView::laidOut() const {
    int n = 0;
    for (const auto& pc : pieces_)
        if (pc->isText() && pc->layout && pc->layoutWidth == width()) ++n;
    return n;
}

QRectF MarkdownView::pieceRect(int index) const {
    if (index < 0 || index >= pieceCount()) return {};
    if (placedWidth_ != width()) place(width());
    const Piece& pc = *pieces_[size_t(index)];
    return QRectF(0, pc.y, width(), pc.height);
}

QString MarkdownView::pieceText(int index) const {
    if (index < 0 || index >= pieceCount()) return {};
    ensureRuns(*pieces_[size_t(index)]);
    return pieces_[size_t(index)]->text;
}

QString MarkdownView::pieceKind(int index) const {
    if (index < 0 || index >= pieceCount()) return {};
    static const char* const names[] = {"h", "p", "quote", "item", "code", "hr"};
    return QString::fromLatin1(names[int(pieces_[size_t(index)]->kind)]);
}

QString MarkdownView::pieceMarker(int index) const {
    return index >= 0 && index < pieceCount() ? pieces_[size_t(index)]->marker : QString();
}

QFont MarkdownView::pieceFont(int index) const {
    return index >= 0 && index < pieceCount() ? facts(pieces_[size_t(index)]->base).font : QFont();
}

QString MarkdownView::pieceInk(int index) const {
    return index >= 0 && index < pieceCount() ? pieces_[size_t(index)]->ink : QString();
}

double MarkdownView::pieceIndent(int index) const {
    return index >= 0 && index < pieceCount() ? pieces_[size_t(index)]->indent : 0;
}

QList<MarkdownView::Span> MarkdownView::spans(int index) const {
    QList<Span> out;
    if (index < 0 || index >= pieceCount()) return out;
    ensureRuns(*pieces_[size_t(index)]);
    for (const Seg& s : pieces_[size_t(index)]->segs) {
        Span sp;
        sp.start = s.start;
        sp.length = s.length;
        sp.ink = s.ink;
        sp.background = s.background;
        sp.href = s.href;
        sp.strike = s.strike;
        sp.underline = s.underline;
        if (s.font) {
            sp.italic = s.font->italic;
            sp.mono = s.font->systemMono;
            sp.size = s.font->size;
            sp.weight = int(s.font->weight);
        }
        out.append(sp);
    }
    return out;
}

std::optional<QRectF> MarkdownView::taskBox(int index) const {
    if (index < 0 || index >= pieceCount()) return std::nullopt;
    const Piece& pc = *pieces_[size_t(index)];
    if (!pc.task) return std::nullopt;
    if (placedWidth_ != width()) place(width());
    const double baseline = pc.y + pc.topPad + facts(pc.base).ascent;
    return QRectF(pc.itemInset, baseline - 4 - 8, 16, 16);
}

void MarkdownView::dropLayouts() {
    fonts_.clear();
    for (auto& pc : pieces_) {
        const FontFacts& f = facts(pc->base);
        pc->charWidth = f.charWidth;
        pc->lineHeight = f.height;
        pc->layout.reset();
        pc->layoutWidth = -1;
    }
    placedWidth_ = -1;
}

bool MarkdownView::layOutWithin(const QRectF& area) {
    const double w = width();
    if (placedWidth_ != w) place(w);
    bool changed = false;
    // Laying a piece out can move the ones below it; a few rounds settle what is in view.
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (auto& pc : pieces_) {
            if (pc->y > area.bottom()) break;
            if (pc->y + pc->height < area.top()) continue;
            if (pc->exactAt(w) && (!pc->isText() || pc->layoutScheme == tileScheme(this))) continue;
            const double before = pc->height;
            layOut(*pc, w);
            if (pc->topPad + pc->textHeight != before) moved = true;
        }
        if (!moved) break;
        place(w);
        changed = true;
    }
    return changed;
}

void MarkdownView::idleStep() {
    const double w = width();
    QElapsedTimer clock;
    clock.start();
    bool any = false;
    for (auto& pc : pieces_) {
        if (pc->exactAt(w)) continue;
        layOut(*pc, w);
        any = true;
        if (clock.elapsed() >= 4) break;
    }
    const bool done = std::all_of(pieces_.begin(), pieces_.end(), [w](const auto& pc) { return pc->exactAt(w); });
    if (done) idle_->stop();
    if (any) {
        const double before = total_;
        place(w);
        ensureCodeScrollers();
        if (before != total_) updateGeometry();
        update();
    }
}

void MarkdownView::ensureCodeScrollers() {
    const QRect seen = visibleRegion().boundingRect();
    for (auto& pc : pieces_) {
        if (pc->kind != Piece::Kind::code) continue;
        const bool wide = pc->codeWidth > width();
        if (!wide || pc->area) {
            if (pc->area) pc->area->setGeometry(0, int(pc->y), width(), int(pc->height));
            continue;
        }
        if (pc->y > seen.bottom() || pc->y + pc->height < seen.top()) continue;
        auto* area = new QScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setAttribute(Qt::WA_TranslucentBackground);
        QPalette clear = area->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        clear.setColor(QPalette::Base, Qt::transparent);
        area->setPalette(clear);
        area->viewport()->setAutoFillBackground(false);
        area->setWidget(new CodeText(pc->codeLines, QSizeF(pc->codeWidth, pc->codeHeight), area));
        area->setGeometry(0, int(pc->y), width(), int(pc->height));
        area->show();
        pc->area = area;
    }
}

void MarkdownView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place(width());
    ensureCodeScrollers();
    if (!std::all_of(pieces_.begin(), pieces_.end(), [w = double(width())](const auto& pc) { return pc->exactAt(w); }))
        idle_->start();
}

void MarkdownView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        dropLayouts();
        updateGeometry();
    }
    QWidget::changeEvent(e);
}

void MarkdownView::paintEvent(QPaintEvent* e) {
    const double w = width();
    if (layOutWithin(QRectF(e->rect()))) {
        // What is in view moved: the geometry follows once this frame is out.
        QTimer::singleShot(0, this, [this] {
            ensureCodeScrollers();
            updateGeometry();
            update();
        });
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const TokenStyle tickInk = TileEnvironment::ink(this);
    bool codeToCome = false;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& pc = *pieces_[i];
        if (pc.y > e->rect().bottom()) break;
        if (pc.y + pc.height < e->rect().top()) continue;
        const double top = pc.y + pc.topPad;
        switch (pc.kind) {
        case Piece::Kind::hr:
            p.fillRect(QRectF(0, top, w, 1), TokenStyle::resolved(QStringLiteral("hairline"), scheme));
            continue;
        case Piece::Kind::code: {
            QPainterPath box;
            const double r = spec(Theme::skin()).radii.inner;
            box.addRoundedRect(QRectF(0, top, w, pc.height), r, r);
            p.fillPath(box, TokenStyle::resolved(QStringLiteral("wash-1"), scheme));
            if (pc.area) continue;
            if (pc.codeWidth > w) codeToCome = true;
            p.save();
            p.setClipPath(box);
            paintCodeLines(p, pc.codeLines, QPointF(0, top), QRectF(e->rect()), scheme);
            p.restore();
            continue;
        }
        default:
            break;
        }
        if (!pc.layout) continue;
        if (pc.quoteBar) p.fillRect(QRectF(0, top, 2, pc.textHeight), TokenStyle::resolved(QStringLiteral("hairline"), scheme));
        const FontFacts& fm = facts(pc.base);
        if (!pc.marker.isEmpty()) {
            p.setFont(fm.font);
            p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
            p.drawText(QPointF(pc.itemInset, top + fm.ascent), pc.marker);
        }
        if (pc.task) {
            const QRectF box(pc.itemInset, top + fm.ascent - 4 - 8, 16, 16);
            p.save();
            p.translate(box.center());
            p.scale(0.8, 0.8);
            p.translate(-box.center());
            paintCheckMark(p, box, pc.task->done, tickInk, scheme);
            p.restore();
        }
        p.setPen(TokenStyle::resolved(pc.ink, scheme));
        QList<QTextLayout::FormatRange> selection;
        if (int(i) == selPiece_ && selAnchor_ != selCursor_) {
            QTextCharFormat chosen;
            chosen.setBackground(palette().color(QPalette::Highlight));
            chosen.setForeground(palette().color(QPalette::HighlightedText));
            const int from = std::min(selAnchor_, selCursor_);
            selection.append({from, std::abs(selCursor_ - selAnchor_), chosen});
        }
        const QPointF origin(pc.indent, top);
        pc.layout->draw(&p, origin, selection);
        if (pc.task && pc.task->done) {
            // Struck through in its own colour, line by line.
            p.setPen(QPen(TokenStyle::resolved(QStringLiteral("thumb-hover"), scheme), 1));
            for (int l = 0; l < pc.layout->lineCount(); ++l) {
                const QTextLine line = pc.layout->lineAt(l);
                const double y = origin.y() + line.y() + line.ascent() - fm.strikeOut;
                p.drawLine(QPointF(origin.x() + line.x(), y), QPointF(origin.x() + line.x() + line.naturalTextWidth(), y));
            }
        }
    }
    // A wide code box in view gets its sideways scroller once this frame is out.
    if (codeToCome) QTimer::singleShot(0, this, [this] { ensureCodeScrollers(); });
}

int MarkdownView::pieceAt(QPointF point) const {
    if (placedWidth_ != width()) place(width());
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& pc = *pieces_[i];
        if (point.y() >= pc.y && point.y() < pc.y + pc.height + pc.spaceAfter) return int(i);
    }
    return -1;
}

int MarkdownView::cursorAt(const Piece& pc, QPointF point) const {
    if (!pc.layout || pc.layout->lineCount() == 0) return 0;
    const QPointF local = point - QPointF(pc.indent, pc.y + pc.topPad);
    for (int l = 0; l < pc.layout->lineCount(); ++l) {
        const QTextLine line = pc.layout->lineAt(l);
        if (local.y() < line.y() + line.height() || l == pc.layout->lineCount() - 1)
            return line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }
    return 0;
}

std::optional<QString> MarkdownView::linkAt(QPointF point) const {
    const int i = pieceAt(point);
    if (i < 0) return std::nullopt;
    Piece& pc = *pieces_[size_t(i)];
    if (!pc.isText()) return std::nullopt;
    if (!pc.exactAt(width())) layOut(pc, width());
    const QPointF local = point - QPointF(pc.indent, pc.y + pc.topPad);
    if (local.x() < 0 || local.y() < 0 || local.y() > pc.textHeight) return std::nullopt;
    for (int l = 0; l < pc.layout->lineCount(); ++l) {
        const QTextLine line = pc.layout->lineAt(l);
        if (local.y() >= line.y() + line.height()) continue;
        if (local.x() > line.naturalTextWidth()) return std::nullopt;
        const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        for (const Seg& s : pc.segs)
            if (!s.href.isEmpty() && at >= s.start && at < s.start + s.length) return s.href;
        return std::nullopt;
    }
    return std::nullopt;
}

void MarkdownView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressAt_ = e->position();
    dragging_ = false;
    const int i = pieceAt(e->position());
    if (i >= 0 && pieces_[size_t(i)]->isText()) {
        Piece& pc = *pieces_[size_t(i)];
        if (!pc.exactAt(width())) layOut(pc, width());
        selPiece_ = i;
        selAnchor_ = selCursor_ = cursorAt(pc, e->position());
    } else {
        selPiece_ = -1;
    }
    update();
}

void MarkdownView::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) {
        if ((e->position() - pressAt_).manhattanLength() > 3) dragging_ = true;
        if (selPiece_ >= 0 && dragging_) {
            selCursor_ = cursorAt(*pieces_[size_t(selPiece_)], e->position());
            update();
        }
        return;
    }
    const int i = pieceAt(e->position());
    bool overBox = false;
    if (i >= 0)
        if (const auto box = taskBox(i)) overBox = box->contains(e->position());
    if (overBox || linkAt(e->position()))
        setCursor(Qt::PointingHandCursor);
    else if (i >= 0 && pieces_[size_t(i)]->isText())
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
}

void MarkdownView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || dragging_) {
        dragging_ = false;
        return QWidget::mouseReleaseEvent(e);
    }
    const int i = pieceAt(e->position());
    if (i >= 0) {
        if (const auto box = taskBox(i); box && box->adjusted(-4, -4, 4, 4).contains(e->position())) {
            selPiece_ = -1;
            update();
            if (tick_) tick_(pieces_[size_t(i)]->task->line + offset_);
            return;
        }
    }
    if (const auto link = linkAt(e->position())) {
        selPiece_ = -1;
        update();
        // Every click on a link is answered here: only a safe link opens, nothing else runs.
        WorkOpen::url(*link);
    }
}

void MarkdownView::mouseDoubleClickEvent(QMouseEvent* e) {
    const int i = pieceAt(e->position());
    if (i < 0 || !pieces_[size_t(i)]->isText()) return;
    Piece& pc = *pieces_[size_t(i)];
    if (!pc.exactAt(width())) layOut(pc, width());
    const int at = cursorAt(pc, e->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, pc.text);
    words.setPosition(at);
    int start = at, end = at;
    if (!words.isAtBoundary() || (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        if (!(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) start = int(words.toPreviousBoundary());
        words.setPosition(at);
        end = int(words.toNextBoundary());
    }
    selPiece_ = i;
    selAnchor_ = std::max(0, start);
    selCursor_ = end < 0 ? int(pc.text.size()) : end;
    update();
}

void MarkdownView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    if (e->matches(QKeySequence::SelectAll) && selPiece_ >= 0) {
        selectAllOf(selPiece_);
        return;
    }
    QWidget::keyPressEvent(e);
}

QString MarkdownView::selectedText() const {
    if (selPiece_ < 0 || selAnchor_ == selCursor_) return {};
    const QString& text = pieces_[size_t(selPiece_)]->text;
    const int from = std::min(selAnchor_, selCursor_);
    return text.mid(from, std::abs(selCursor_ - selAnchor_));
}

void MarkdownView::selectAllOf(int index) {
    if (index < 0 || index >= pieceCount() || !pieces_[size_t(index)]->isText()) return;
    ensureRuns(*pieces_[size_t(index)]);
    selPiece_ = index;
    selAnchor_ = 0;
    selCursor_ = int(pieces_[size_t(index)]->text.size());
    update();
}

} // namespace vetra
