#include "VetraNative/Panel/Agents/AgentTimeline.h"

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Panel/Ago.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace vetra {

// --- paragraph ---

Paragraph::Paragraph(const QString& text, const QFont& font, const QString& token, double lineGap, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), token_(token), lineGap_(lineGap) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void Paragraph::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Paragraph::setMaxLines(int lines) {
    if (lines == maxLines_) return;
    maxLines_ = lines;
    updateGeometry();
    update();
}

QStringList Paragraph::lines(double width) const {
    QStringList out;
    const QFontMetricsF m(font_);
    const QStringList paras = text_.split(QLatin1Char('\n'));
    for (qsizetype pi = 0; pi < paras.size(); ++pi) {
        const QString& para = paras[pi];
        QTextLayout layout(para, font_);
        layout.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            any = true;
            line.setLineWidth(std::max(10.0, width));
            if (maxLines_ > 0 && out.size() == maxLines_ - 1) {
                QString rest = para.mid(line.textStart());
                for (qsizetype k = pi + 1; k < paras.size(); ++k)
                    rest += QLatin1Char(' ') + paras[k];
                const QString shown = m.elidedText(rest.simplified(), Qt::ElideRight, width);
                layout.endLayout();
                out.append(shown);
                return out;
            }
            out.append(para.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (!any) out.append(QString());
    }
    return out;
}

int Paragraph::heightForWidth(int width) const {
    const QFontMetricsF m(font_);
    const qsizetype n = std::max<qsizetype>(1, lines(width).size());
    return int(std::ceil(n * m.height() + (n - 1) * lineGap_));
}

QSize Paragraph::sizeHint() const {
    const QFontMetricsF m(font_);
    const int w = int(std::min(560.0, std::ceil(m.horizontalAdvance(text_)) + 1));
    return QSize(w, heightForWidth(w));
}

void Paragraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(TokenStyle::resolved(token_, ThemeController::scheme()));
    const QFontMetricsF m(font_);
    double y = 0;
    for (const QString& line : lines(width())) {
        p.drawText(QRectF(0, y, width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += m.height() + lineGap_;
    }
}

// --- prose ---

Prose::Prose(const QString& text, int limit, QWidget* parent) : QWidget(parent), text_(text), limit_(limit) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    paragraph_ = new Paragraph(text, Theme::font(Theme::Face::text, 15, 400), QStringLiteral("ink"), 4, this);
    box->addWidget(paragraph_);
    toggle_ = new PindleButton(QStringLiteral("Show more"), QString(), PindleButton::Kind::ghost, true,
                               [this] {
                                   open_ = !open_;
                                   apply();
                               },
                               this);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(-10, 0, 0, 0);
    row->addWidget(toggle_);
    row->addStretch(1);
    box->addLayout(row);
    apply();
}

bool Prose::isLong() const { return AgentsLayout::proseIsLong(text_, limit_); }

void Prose::setText(const QString& text) {
    text_ = text;
    paragraph_->setText(text);
    apply();
}

void Prose::apply() {
    const bool long_ = isLong();
    paragraph_->setMaxLines(long_ && !open_ ? limit_ : 0);
    toggle_->setVisible(long_);
    toggle_->setText(open_ ? QStringLiteral("Show less") : QStringLiteral("Show more"));
    toggle_->updateGeometry();
    updateGeometry();
}

// --- rows ---

namespace {

QFont textFont(double size, double weight) { return Theme::font(Theme::Face::text, size, weight); }

// The circular node, the age on the right and the rule down to the next row.
class TimelineRow : public QWidget {
public:
    TimelineRow(const LiveTailItem& item, const LiveSession& session, bool last, std::function<double()> now,
                QWidget* parent)
        : QWidget(parent), item_(item), session_(session), last_(last), now_(std::move(now)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24 + 12, 0, 28 + 12, last ? 0 : 14);
        row->setSpacing(0);
        QWidget* content = nullptr;
        switch (item.kind) {
        case LiveTailItem::Kind::tool: {
            auto* col = new QWidget(this);
            auto* v = new QVBoxLayout(col);
            v->setContentsMargins(0, 2, 0, 0);
            v->setSpacing(4);
            v->addWidget(new Paragraph(item.name.value_or(QStringLiteral("Tool")), textFont(13, 600),
                                       QStringLiteral("ink"), 0, col));
            if (!item.text.isEmpty())
                v->addWidget(new MonoChip(SessionLook::withoutToolName(item.text, item.name), 1, col), 0,
                             Qt::AlignLeft);
            content = col;
            break;
        }
        case LiveTailItem::Kind::text: {
            auto* wrap = new QWidget(this);
            auto* v = new QVBoxLayout(wrap);
            v->setContentsMargins(0, 2, 0, 0);
            v->addWidget(new Prose(item.text, 4, wrap));
            content = wrap;
            break;
        }
        case LiveTailItem::Kind::prompt: {
            auto* bubble = new QWidget(this);
            auto* v = new QVBoxLayout(bubble);
            v->setContentsMargins(12, 7, 12, 7);
            v->addWidget(new Paragraph(item.text, textFont(15, 500), QStringLiteral("ink"), 3, bubble));
            bubble_ = bubble;
            content = bubble;
            break;
        }
        }
        row->addWidget(content, 1, Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = ThemeController::scheme();
        if (!last_)
            p.fillRect(QRectF(11, 28, 2, height() - 28 - 2), TokenStyle::resolved(QStringLiteral("hairline"), scheme));
        QString symbol, fill, ink;
        switch (item_.kind) {
        case LiveTailItem::Kind::tool:
            symbol = ToolGlyph::name(item_.name);
            fill = QStringLiteral("raised");
            ink = QStringLiteral("ink");
            break;
        case LiveTailItem::Kind::text: {
            const SessionLook::Tone tone = toneOf(session_);
            symbol = QStringLiteral("sparkle");
            fill = tone.ground;
            ink = tone.ink;
            break;
        }
        case LiveTailItem::Kind::prompt:
            symbol = QStringLiteral("person.fill");
            fill = QStringLiteral("tint-blue");
            ink = QStringLiteral("ink-blue");
            break;
        }
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, 24, 24));
        paintShadow(p, QRectF(0, 0, 24, 24), 12, QStringLiteral("sh-near"), scheme);
        p.fillPath(circle, TokenStyle::resolved(fill, scheme));
        paintSym(p, QRectF(0, 0, 24, 24), symbol, 11, TokenStyle::resolved(ink, scheme));
        if (bubble_) {
            // A speech bubble pointing at the node: a small top-left corner, round others.
            const QRectF b = QRectF(bubble_->geometry());
            QPainterPath path;
            const double big = 14, small = 4;
            path.moveTo(b.left() + small, b.top());
            path.lineTo(b.right() - big, b.top());
            path.quadTo(b.right(), b.top(), b.right(), b.top() + big);
            path.lineTo(b.right(), b.bottom() - big);
            path.quadTo(b.right(), b.bottom(), b.right() - big, b.bottom());
            path.lineTo(b.left() + big, b.bottom());
            path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - big);
            path.lineTo(b.left(), b.top() + small);
            path.quadTo(b.left(), b.top(), b.left() + small, b.top());
            p.fillPath(path, TokenStyle::resolved(QStringLiteral("tint-blue"), scheme));
        }
        const QString age = Ago::text(item_.at, now_());
        if (!age.isEmpty()) {
            p.setFont(textFont(12, 500));
            p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
            p.drawText(QRectF(width() - 40, 4, 40, 16), Qt::AlignRight | Qt::AlignVCenter, age);
        }
    }

private:
    LiveTailItem item_;
    LiveSession session_;
    bool last_;
    std::function<double()> now_;
    QWidget* bubble_ = nullptr;
};

} // namespace

// --- timeline ---

AgentTimeline::AgentTimeline(const LiveSession& session, std::function<double()> now, QWidget* parent)
    : QWidget(parent), session_(session), now_(std::move(now)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rebuild();
}

void AgentTimeline::setSession(const LiveSession& session) {
    if (session == session_) return;
    session_ = session;
    rebuild();
}

void AgentTimeline::rebuild() {
    const QList<LiveTailItem> items = AgentsLayout::timeline(session_);
    const bool same = items == items_ && (empty_ || title_);
    if (same) return;
    items_ = items;
    for (QWidget* w : rows_)
        delete w;
    rows_.clear();
    delete empty_;
    empty_ = nullptr;
    delete title_;
    title_ = nullptr;
    if (items_.isEmpty()) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 8, 0, 0);
        h->setSpacing(10);
        h->addWidget(new SymbolView(QStringLiteral("clock"), 13, QStringLiteral("muted-deep"), QSize(13, 20), row),
                     0, Qt::AlignTop);
        h->addWidget(new Paragraph(QStringLiteral("Nothing yet. Its steps show here as it works."), textFont(15, 400),
                                   QStringLiteral("muted-deep"), 0, row),
                     1);
        empty_ = row;
        layout_->addWidget(row);
        return;
    }
    auto* title = new Paragraph(QStringLiteral("Timeline"), textFont(13, 600), QStringLiteral("muted-deep"), 0, this);
    auto* titleBox = new QWidget(this);
    auto* tb = new QVBoxLayout(titleBox);
    tb->setContentsMargins(0, 0, 0, 10);
    tb->addWidget(title);
    title_ = titleBox;
    layout_->addWidget(titleBox);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        auto* row = new TimelineRow(items_[i], session_, i == items_.size() - 1, now_, this);
        rows_.append(row);
        layout_->addWidget(row);
    }
}

} // namespace vetra
