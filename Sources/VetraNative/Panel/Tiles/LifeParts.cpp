#include "VetraNative/Panel/Tiles/LifeParts.h"

#include <QBoxLayout>

#include "VetraCore/Panel/TileParts.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Face.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Decorative.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QVBoxLayout>

namespace vetra {

namespace {

QFont footFont() { return Theme::font(Theme::Face::text, 12, 500); }

QRectF footTextRect(double width, const QString& text) {
    const QFontMetricsF fm(footFont());
    const double textW = std::max(1.0, width - 10 - 6);
    return fm.boundingRect(QRectF(0, 0, textW, 1e6), Qt::TextWordWrap, text);
}

} // namespace

// --- footnote ---

Footnote::Footnote(const QString& symbol, const QString& text, const TokenStyle& ink, QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text), ink_(ink) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int Footnote::heightForWidth(int width) const { return int(std::ceil(footTextRect(width, text_).height())); }
QSize Footnote::sizeHint() const { return QSize(240, heightForWidth(240)); }

void Footnote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = ink_.resolve(tileScheme(this));
    const QFontMetricsF fm(footFont());
    // The symbol sits on the first line's baseline.
    const double baseline = fm.ascent();
    SymbolIcons::paint(p, QRectF(0, baseline - 10 + 1, 10, 10), symbol_, colour);
    p.setFont(footFont());
    p.setPen(colour);
    p.drawText(QRectF(16, 0, std::max(1, width() - 16), height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               text_);
}

// --- avatar ---

MailAvatar::MailAvatar(const QString& name, const QString& key, double size, QWidget* parent)
    : QWidget(parent), initials_(TileParts::initials(name)), tint_(TileParts::avatarTint(name, key)), size_(size) {
    // The sender's name beside it says who it is.
    markDecorative(this);
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    // The disc fills the widget's square, so its shadow falls outside it.
    setGraphicsEffect(new ShadowOutside(
        {QStringLiteral("sh-near")},
        [this](QPainter& p) {
            paintShadowBehind(p, QRectF(0, 0, size_, size_), ShadowShape::circle(), QStringLiteral("sh-near"),
                              tileScheme(this));
        },
        [this](QPainter& p) { paintFace(p); }, this));
}

QSize MailAvatar::sizeHint() const { return size(); }

void MailAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFace(p);
}

void MailAvatar::paintFace(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QRectF r(0, 0, size_, size_);
    p.setPen(Qt::NoPen);
    p.setBrush(TokenStyle::resolved(tint_, scheme));
    p.drawEllipse(r);
    p.setFont(Theme::font(Theme::Face::display, 0.4 * size_, 600));
    p.setPen(TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    p.drawText(r, Qt::AlignCenter, initials_);
    paintShadowOver(p, r, ShadowShape::circle(), QStringLiteral("sh-near"), scheme);
}

// --- moment ---

namespace {

class MomentFace : public QWidget {
public:
    MomentFace(const QString& state, const TileGlyph& badge, QWidget* parent)
        : QWidget(parent), state_(state), badge_(badge) {
        setFixedSize(64 + 6, 64 + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Face::paint(p, QRectF(0, 0, 64, 64), QStringLiteral("vetra-panel"), state_);
        if (badge_.kind != TileGlyph::Kind::none)
            paintGlyph(p, QRectF(64 - 24 + 6, 64 - 24 + 2, 24, 24), badge_, TileEnvironment::ink(this),
                       tileScheme(this));
    }

private:
    QString state_;
    TileGlyph badge_;
};

class MomentText : public QLabel {
public:
    MomentText(const QString& text, const QFont& font, const QString& token, QWidget* parent)
        : QLabel(text, parent), token_(token) {
        setFont(font);
        setWordWrap(true);
        setAlignment(Qt::AlignHCenter);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, TokenStyle::resolved(token_, tileScheme(this)));
        setPalette(pal);
        QLabel::paintEvent(e);
    }

private:
    QString token_;
};

} // namespace

TileMoment::TileMoment(const QString& title, const std::optional<QString>& text, const QString& state,
                       const TileGlyph& badge, std::optional<Action> action, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    column->addWidget(new MomentFace(state, badge, this), 0, Qt::AlignHCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    QFont titleFont = Theme::font(Theme::Face::display, 15, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * spec(Theme::skin()).fonts.tracking);
    words->addWidget(new MomentText(title, titleFont, QStringLiteral("ink"), this));
    if (text)
        words->addWidget(new MomentText(*text, Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), this));
    column->addLayout(words);
    if (action) {
        auto run = action->run;
        auto* b = new PindleButton(action->title, action->icon, PindleButton::Kind::primary, true,
                                   [run] { if (run) run(); }, this);
        b->setEnabled(!action->busy);
        button_ = b;
        column->addWidget(b, 0, Qt::AlignHCenter);
    }
}

void replaceFace(QBoxLayout* frame, QWidget*& current, QWidget* next, int stretch, Qt::Alignment align, int index) {
    if (current) {
        current->hide();
        current->deleteLater();
    }
    current = next;
    if (index >= 0) frame->insertWidget(index, next, stretch, align);
    else frame->addWidget(next, stretch, align);
}

namespace {
TileScroll* firstScroll(QWidget* w) {
    if (!w) return nullptr;
    if (auto* scroll = qobject_cast<TileScroll*>(w)) return scroll;
    return w->findChild<TileScroll*>();
}
} // namespace

void keepScroll(QWidget* current, QWidget* next) {
    TileScroll* from = firstScroll(current);
    TileScroll* to = firstScroll(next);
    if (!from || !to) return;
    const int offset = from->scroller()->verticalScrollBar()->value();
    if (offset <= 0) return;
    // The new list has its height only once its layout has run: the offset is set as the
    // range grows, until it is reached or the user scrolls.
    QScrollBar* bar = to->scroller()->verticalScrollBar();
    auto grown = std::make_shared<QMetaObject::Connection>();
    auto moved = std::make_shared<QMetaObject::Connection>();
    *grown = QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, offset, grown, moved](int, int max) {
        bar->setValue(std::min(offset, max));
        if (max < offset) return;
        QObject::disconnect(*grown);
        QObject::disconnect(*moved);
    });
    *moved = QObject::connect(bar, &QScrollBar::actionTriggered, bar, [grown, moved](int) {
        QObject::disconnect(*grown);
        QObject::disconnect(*moved);
    });
}

namespace {
// The picture of a view that is leaving, drawn where the view stood.
class LeavingPicture : public QWidget {
public:
    LeavingPicture(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(QPointF(0, 0), picture_); }

private:
    QPixmap picture_;
};
} // namespace

namespace {
void leaveWith(QWidget* view, QWidget* host, const SwapLook& away) {
    if (!view || !host || !view->isVisible() || !host->isVisible()) return;
    if (away == SwapLook{}) return;
    // Only what the view draws, on a clear ground: grab() would lay the window's colour under
    // a view that paints no background of its own.
    const double dpr = view->devicePixelRatioF();
    QPixmap shot(view->size() * dpr);
    shot.setDevicePixelRatio(dpr);
    shot.fill(Qt::transparent);
    view->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* picture = new LeavingPicture(shot, host);
    picture->setGeometry(QRect(view->mapTo(host, QPoint(0, 0)), view->size()));
    picture->show();
    picture->raise();
    QPointer<QWidget> guard(picture);
    if (!AgentMotion::play(picture, away, false, [guard] {
            if (guard) guard->deleteLater();
        }))
        delete picture;
}

SwapLook partAway(PartMotion motion) {
    switch (motion) {
    case PartMotion::insertion: return AgentMotion::cardAway();
    case PartMotion::swap: return AgentMotion::swapAway();
    case PartMotion::fade:
        return AgentMotion::cardTransition() == AgentMotion::Transition::none ? SwapLook{} : SwapLook{0, 1, 0};
    }
    return {};
}

QHash<QString, QWidget*> partsOf(QWidget* view, const QString& prefix) {
    QHash<QString, QWidget*> parts;
    if (!view) return parts;
    for (QWidget* w : view->findChildren<QWidget*>())
        if (w->objectName().startsWith(prefix)) parts.insert(w->objectName(), w);
    if (view->objectName().startsWith(prefix)) parts.insert(view->objectName(), view);
    return parts;
}
} // namespace

void leaveInPlace(QWidget* view, QWidget* host, bool swap) {
    leaveWith(view, host, swap ? AgentMotion::swapAway() : AgentMotion::cardAway());
}

void carryParts(QWidget* current, QWidget* next, QWidget* host, const QString& prefix, PartMotion motion) {
    if (!current || !next) return;
    const SwapLook away = partAway(motion);
    if (away == SwapLook{}) return;
    const QHash<QString, QWidget*> was = partsOf(current, prefix);
    const QHash<QString, QWidget*> now = partsOf(next, prefix);
    // A part inside one that moves as a whole moves with it, not a second time.
    const auto movesWhole = [&](QWidget* part, const QHash<QString, QWidget*>& mine, const QHash<QString, QWidget*>& other,
                                QWidget* top) {
        for (QWidget* w = part->parentWidget(); w; w = w->parentWidget()) {
            if (mine.value(w->objectName()) == w && !other.contains(w->objectName())) return true;
            if (w == top) break;
        }
        return false;
    };
    for (auto it = was.begin(); it != was.end(); ++it)
        if (!now.contains(it.key()) && !movesWhole(it.value(), was, now, current)) leaveWith(it.value(), host, away);
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (!was.contains(it.key())) {
            if (!movesWhole(it.value(), now, was, next)) AgentMotion::play(it.value(), away, true);
            continue;
        }
        // A part still on its way in when its view is built again goes on from where it was.
        const auto* coming = qobject_cast<const SwapEffect*>(was.value(it.key())->graphicsEffect());
        if (coming && !coming->look().resting()) AgentMotion::play(it.value(), coming->look(), true);
    }
}

// --- wrap row ---

WrapRow::WrapRow(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapRow::~WrapRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrapRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSizeF WrapRow::sizeThatFits(std::optional<double> width) const {
    const double maxWidth = width.value_or(300);
    double x = 0, y = 0, line = 0;
    for (const QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        if (x > 0 && x + s.width() > maxWidth) {
            y += line + spacing_;
            x = 0;
            line = 0;
        }
        line = std::max(line, double(s.height()));
        x += s.width() + spacing_;
    }
    return {maxWidth, y + line};
}

QSize WrapRow::sizeHint() const { return sizeThatFits(std::nullopt).toSize(); }
int WrapRow::heightForWidth(int width) const { return int(std::ceil(sizeThatFits(width).height())); }

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    double x = rect.left(), y = rect.top(), line = 0;
    const double maxX = rect.left() + rect.width();
    for (QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        if (x > rect.left() && x + s.width() > maxX) {
            x = rect.left();
            y += line + spacing_;
            line = 0;
        }
        item->setGeometry(QRect(int(std::lround(x)), int(std::lround(y)), s.width(), s.height()));
        line = std::max(line, double(s.height()));
        x += s.width() + spacing_;
    }
}

} // namespace vetra
