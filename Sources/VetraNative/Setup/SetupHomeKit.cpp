#include "VetraNative/Setup/SetupHomeKit.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vetra {

namespace {

double skinTracking() { return spec(Theme::skin()).fonts.tracking; }

class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setObjectName(QStringLiteral("hairline"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect().adjusted(20, 0, 0, 0),
                                TokenStyle::resolved(QStringLiteral("hairline"), ThemeController::scheme()));
    }
};

// The token a widget's page hands down as its ink.
QColor inkOf(const QWidget* w, ThemeName scheme) { return TileEnvironment::ink(w).resolve(scheme); }

} // namespace

// ---- text ----

SetupText::SetupText(const QString& text, Theme::Face face, double size, double weight, const QString& token,
                     QWidget* parent, bool wrap)
    : QLabel(text, parent), token_(token) {
    setFont(Theme::font(face, size, weight));
    setWordWrap(wrap);
    setTextFormat(Qt::PlainText);
    if (wrap) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    recolour();
    ThemeController& theme = ThemeController::shared();
    for (auto change : {&ThemeController::currentChanged, &ThemeController::styleChanged, &ThemeController::skinChanged})
        connect(&theme, change, this, &SetupText::recolour);
}

void SetupText::setToken(const QString& token) {
    if (token == token_) return;
    token_ = token;
    recolour();
}

int SetupText::heightForWidth(int width) const {
    const QString fontKey = font().key();
    if (width == heightWidth_ && text() == heightText_ && fontKey == heightFont_) return height_;
    height_ = QLabel::heightForWidth(width);
    heightWidth_ = width;
    heightText_ = text();
    heightFont_ = fontKey;
    return height_;
}

void SetupText::recolour() {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, TokenStyle::resolved(token_, ThemeController::scheme()));
    setPalette(pal);
}

QFont setupTitleFont(double size, double weight, double tracking) {
    QFont f = Theme::font(Theme::Face::display, size, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking * skinTracking());
    return f;
}

SetupText* rowTitle(const QString& text, QWidget* parent) {
    auto* t = new SetupText(text, Theme::Face::display, 15, 600, QStringLiteral("ink"), parent);
    t->setFont(setupTitleFont());
    t->setObjectName(QStringLiteral("title"));
    return t;
}

SetupText* rowNote(const QString& text, QWidget* parent) {
    auto* n = new SetupText(text, Theme::Face::text, 13, 400, QStringLiteral("muted"), parent, true);
    n->setObjectName(QStringLiteral("note"));
    return n;
}

SetupText* hint(const QString& text, QWidget* parent) {
    auto* h = new SetupText(text, Theme::Face::text, 13, 400, QStringLiteral("muted"), parent, true);
    h->setObjectName(QStringLiteral("hint"));
    return h;
}

// ---- cards ----

SetupTile::SetupTile(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void SetupTile::addRow(QWidget* row) {
    if (layout_->count() > 0) layout_->addWidget(new Hairline(this));
    row->setParent(this);
    layout_->addWidget(row);
}

void SetupTile::clear() { clearLayout(layout_); }

int SetupTile::rows() const {
    int n = 0;
    for (int i = 0; i < layout_->count(); ++i)
        if (layout_->itemAt(i)->widget() && layout_->itemAt(i)->widget()->objectName() != u"hairline") ++n;
    return n;
}

void SetupTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    const double r = spec(Theme::skin()).radii.tile;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    paintShadowBehind(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ShadowShape::rounded(r), QStringLiteral("sh-1"), s, true);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("surface"), s));
}

SetupCard::SetupCard(const std::optional<QString>& title, const std::optional<QString>& note, QWidget* parent)
    : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 24, 0, 0);
    v->setSpacing(8);
    if (title) {
        auto* t = new SetupText(*title, Theme::Face::text, 13, 600, QStringLiteral("muted"), this);
        t->setContentsMargins(4, 0, 0, 0);
        t->setObjectName(QStringLiteral("cardTitle"));
        v->addWidget(t);
    }
    tile_ = new SetupTile(this);
    v->addWidget(tile_);
    note_ = hint(note.value_or(QString()), this);
    note_->setContentsMargins(4, 0, 4, 0);
    note_->setObjectName(QStringLiteral("cardNote"));
    note_->setVisible(note.has_value());
    v->addWidget(note_);
}

void SetupCard::setNote(const std::optional<QString>& note) {
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

// ---- rows ----

RowBadge::RowBadge(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
    setFixedSize(32, 32);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    const SkinSpec& skin = spec(Theme::skin());
    const QRectF square(0, 0, 32, 32);
    switch (skin.glyphs) {
    case SkinSpec::Glyphs::drawn:
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(QStringLiteral("wash-1"), s));
        p.drawEllipse(square);
        SymbolIcons::paint(p, QRectF(9, 9, 14, 14), symbol_, inkOf(this, s));
        break;
    case SkinSpec::Glyphs::symbols: {
        QPainterPath box;
        box.addRoundedRect(QRectF(3, 3, 26, 26), 7, 7);
        p.fillPath(box, QColor(142, 142, 147));
        SymbolIcons::paint(p, QRectF(9.5, 9.5, 13, 13), symbol_, Qt::white);
        break;
    }
    case SkinSpec::Glyphs::line: {
        const QColor ink = TokenStyle::resolved(QStringLiteral("ink"), s);
        const double w = std::max(1.0, skin.outline);
        p.setPen(QPen(ink, w));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(square.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        SymbolIcons::paint(p, QRectF(9, 9, 14, 14), symbol_, ink);
        break;
    }
    }
}

ToggleRow::ToggleRow(const QString& title, const QString& note, const std::optional<QString>& symbol, QWidget* control,
                     QWidget* parent)
    : QWidget(parent), control_(control) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(20, 14, 20, 14);
    h->setSpacing(14);
    if (symbol) h->addWidget(new RowBadge(*symbol, this), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    title_ = rowTitle(title, this);
    note_ = rowNote(note, this);
    note_->setVisible(!note.isEmpty());
    words->addWidget(title_);
    words->addWidget(note_);
    h->addLayout(words, 1);
    h->addSpacing(12);
    if (control) {
        control->setParent(this);
        h->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
}

void ToggleRow::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void ToggleRow::setTitle(const QString& title) { title_->setText(title); }
QString ToggleRow::note() const { return note_->isVisible() ? note_->text() : QString(); }
QString ToggleRow::title() const { return title_->text(); }

SubRow::SubRow(const QString& label, QWidget* control, QWidget* parent) : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(66, 10, 20, 10);
    h->setSpacing(12);
    auto* l = new SetupText(label, Theme::Face::text, 14, 500, QStringLiteral("muted-deep"), this);
    l->setObjectName(QStringLiteral("subLabel"));
    h->addWidget(l);
    h->addStretch(1);
    control->setParent(this);
    h->addWidget(control, 0, Qt::AlignVCenter);
}

// ---- key caps ----

KeyCaps::KeyCaps(const QString& text, bool dim, bool live, double width, QWidget* parent)
    : QWidget(parent), text_(text), dim_(dim), live_(live), width_(width) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCaps::set(const QString& text, bool dim, bool live) {
    if (text == text_ && dim == dim_ && live == live_) return;
    const bool resized = text != text_;
    text_ = text;
    dim_ = dim;
    live_ = live;
    if (resized) updateGeometry();
    update();
}

QSize KeyCaps::sizeHint() const {
    QFont f = Theme::font(Theme::Face::text, 13, 600);
    const double w = QFontMetricsF(f).horizontalAdvance(text_) + 20;
    return QSize(int(std::ceil(std::max(w, width_))) + 4, 32);
}

void KeyCaps::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    const QRectF cap = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath shape;
    shape.addRoundedRect(cap, 8, 8);
    paintShadowBehind(p, cap, ShadowShape::rounded(8), QStringLiteral("sh-near"), s, true);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("raised"), s));
    if (live_) {
        QColor ring = TokenStyle::resolved(QStringLiteral("focus"), s);
        ring.setAlphaF(ring.alphaF() * 0.7);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(cap.adjusted(1, 1, -1, -1), 7, 7);
    }
    QFont f = Theme::font(Theme::Face::text, 13, 600);
    p.setFont(f);
    p.setPen(TokenStyle::resolved(dim_ ? QStringLiteral("muted") : QStringLiteral("ink"), s));
    p.drawText(cap, Qt::AlignCenter, text_);
}

// ---- result lines and links ----

ResultLine::ResultLine(const SetupModel::Result& result, QWidget* parent)
    : SetupText(result.message, Theme::Face::text, 13, 500, QStringLiteral("muted"), parent, true) {
    setObjectName(QStringLiteral("result"));
    setResult(result);
}

void ResultLine::setResult(const SetupModel::Result& result) {
    result_ = result;
    setText(result.message);
    setToken(result.pending ? QStringLiteral("muted") : result.ok ? QStringLiteral("ink") : QStringLiteral("ink-pink"));
}

SetupLink::SetupLink(const QString& title, std::function<void()> action, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action) action();
    });
}

QSize SetupLink::sizeHint() const {
    const QFontMetricsF m(Theme::font(Theme::Face::text, 13, 600));
    return QSize(int(std::ceil(m.horizontalAdvance(text()))) + 2, int(std::ceil(m.height())) + 4);
}

bool SetupLink::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

void SetupLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ThemeName s = ThemeController::scheme();
    QFont f = Theme::font(Theme::Face::text, 13, 600);
    f.setUnderline(hover_);
    p.setFont(f);
    p.setPen(isEnabled() ? TokenStyle::resolved(QStringLiteral("ink-blue"), s)
                         : TokenStyle::resolved(QStringLiteral("muted"), s));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- badges and marks ----

PageBadge::PageBadge(Setup::Page page, double size, QWidget* parent) : QWidget(parent), page_(page), size_(size) {
    setFixedSize(int(size), int(size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    const Setup::PageLook look = Setup::pageLook(page_);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, size_, size_), 0.3 * size_, 0.3 * size_);
    p.fillPath(box, TokenStyle::resolved(look.tone, s));
    const double g = 0.46 * size_;
    SymbolIcons::paint(p, QRectF((size_ - g) / 2, (size_ - g) / 2, g, g), look.symbol, TokenStyle::resolved(look.ink, s));
}

MarkTile::MarkTile(TileGlyph glyph, double size, QWidget* parent) : QWidget(parent), glyph_(std::move(glyph)), size_(size) {
    setFixedSize(36, 36);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MarkTile* MarkTile::connection(Setup::RowId row, QWidget* parent) {
    using R = Setup::RowId;
    switch (row) {
    case R::anthropic:
    case R::claude_code:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::claude), 20, parent);
    case R::codex:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::codex), 20, parent);
    case R::grok_cli:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::grok), 20, parent);
    case R::grok_bot:
        return new MarkTile(TileGlyph::ofApp(AppRef::duzaZed), 30, parent);
    case R::github:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::github), 20, parent);
    case R::gmail:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::gmail), 20, parent);
    case R::home_assistant:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::homeassistant), 20, parent);
    case R::obsidian:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::obsidian), 20, parent);
    case R::youtube:
        return new MarkTile(TileGlyph::ofBrand(BrandMark::Kind::youtube), 20, parent);
    case R::desktopCalendar:
        return new MarkTile(TileGlyph::ofApp(AppRef::calendar), 30, parent);
    case R::microphone:
        return new MarkTile(TileGlyph::ofSymbol(QStringLiteral("mic.fill")), 15, parent);
    case R::speech:
        return new MarkTile(TileGlyph::ofSymbol(QStringLiteral("waveform")), 15, parent);
    case R::alexa:
        return new MarkTile(TileGlyph::ofApp(AppRef::home), 30, parent);
    }
    return new MarkTile(TileGlyph::noGlyph(), 20, parent);
}

MarkTile* MarkTile::agent(BrandMark::Kind kind, QWidget* parent) {
    return new MarkTile(TileGlyph::ofBrand(kind), 20, parent);
}

void MarkTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 10, 10);
    paintShadowBehind(p, QRectF(rect()), ShadowShape::rounded(10), QStringLiteral("sh-near"), s, true);
    p.fillPath(tile, TokenStyle::resolved(QStringLiteral("ground"), s));
    const QRectF mark(18 - size_ / 2, 18 - size_ / 2, size_, size_);
    switch (glyph_.kind) {
    case TileGlyph::Kind::brand:
        BrandMarks::paint(p, mark, glyph_.brand, TokenStyle{QStringLiteral("ink")}, s);
        break;
    case TileGlyph::Kind::symbol:
        SymbolIcons::paint(p, mark, glyph_.symbol, TokenStyle::resolved(QStringLiteral("ink"), s));
        break;
    case TileGlyph::Kind::app:
        paintGlyph(p, mark, glyph_, TokenStyle{QStringLiteral("ink")}, s);
        break;
    case TileGlyph::Kind::none:
        break;
    }
}

// ---- steppers and helpers ----

ValueStepper::ValueStepper(const QString& text, bool minus, bool plus, std::function<void(int)> step, QWidget* parent)
    : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    minus_ = new IconButton(QStringLiteral("minus"), QStringLiteral("Less"), false, 24, std::nullopt,
                            [step] { step(-1); }, this);
    plus_ = new IconButton(QStringLiteral("plus"), QStringLiteral("More"), false, 24, std::nullopt, [step] { step(1); }, this);
    label_ = new SetupText(text, Theme::Face::text, 13, 600, QStringLiteral("ink"), this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumWidth(70);
    label_->setObjectName(QStringLiteral("stepperText"));
    // A disabled button dims itself (the kit's press look).
    minus_->setEnabled(minus);
    plus_->setEnabled(plus);
    h->addWidget(minus_);
    h->addWidget(label_);
    h->addWidget(plus_);
}

QString ValueStepper::text() const { return label_->text(); }

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hiding the widget that holds the keys hands them to the next one, and a scroll
            // area then scrolls the page to wherever that is: the page stays where the user
            // had it, the keys go nowhere.
            if (QWidget* focused = QApplication::focusWidget(); focused && w->isAncestorOf(focused)) focused->clearFocus();
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QWidget* controlRow(const QList<QWidget*>& widgets, int spacing, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (QWidget* child : widgets) {
        child->setParent(w);
        h->addWidget(child, 0, Qt::AlignVCenter);
    }
    return w;
}

bool setupAnimates() { return spec(Theme::skin()).motion.animatesPanel; }

QList<SegmentOption> segmentOptions(const QList<SetupPageWords::Option>& options) {
    QList<SegmentOption> out;
    for (const auto& o : options) out.append({o.value, o.label});
    return out;
}

SetupKit::Tone pillTone(Setup::PillTone tone) {
    switch (tone) {
    case Setup::PillTone::quiet:
        return SetupKit::Tone::quiet;
    case Setup::PillTone::blue:
        return SetupKit::Tone::blue;
    case Setup::PillTone::pink:
        return SetupKit::Tone::pink;
    case Setup::PillTone::demo:
        return SetupKit::Tone::demo;
    case Setup::PillTone::green:
        return SetupKit::Tone::green;
    }
    return SetupKit::Tone::quiet;
}

} // namespace vetra
