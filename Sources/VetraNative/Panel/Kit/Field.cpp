#include "VetraNative/Panel/Kit/Field.h"

#include "VetraNative/Panel/Face.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Panel/Kit/NativeKit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vetra {

namespace {
// Colours a label's text by a theme token, now and after every change of theme: empty states
// and previews outlive a switch between light and dark while their tile keeps its body.
void followInkToken(QLabel* label, const QString& token) {
    const auto apply = [label, token] {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, TokenStyle::resolved(token, ThemeController::shared().current()));
        label->setPalette(pal);
    };
    apply();
    QObject::connect(&ThemeController::shared(), &ThemeController::currentChanged, label, apply);
}
} // namespace

PindleField::PindleField(const QString& placeholder, const QString& icon, std::function<void()> onSubmit,
                         QWidget* parent)
    : QWidget(parent), icon_(icon) {
    auto* row = new QHBoxLayout(this);
    input_ = new QLineEdit(this);
    input_->setPlaceholderText(placeholder);
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    input_->installEventFilter(this);
    KitKeyboard::watch(input_);
    row->addWidget(input_);
    setFixedHeight(34);
    focus_ = new KitTween(this, 0);
    if (onSubmit) connect(input_, &QLineEdit::returnPressed, this, [onSubmit] { onSubmit(); });
    // The text lives in the input, so it survives a change of form.
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, &PindleField::refreshForm);
    refreshForm();
}

void PindleField::refreshForm() {
    native_ = spec(Theme::skin()).controls == SkinSpec::Controls::native;
    auto* row = static_cast<QHBoxLayout*>(layout());
    const int lead = icon_.isEmpty() ? 0 : (native_ ? 16 + 6 : 12 + 8);
    if (native_) {
        // The platform's bordered field draws its own focus ring.
        row->setContentsMargins(lead, 0, 0, 0);
        input_->setFrame(true);
        input_->setFont(QFont());
        input_->setStyleSheet(QString());
        followScheme(input_);
    } else {
        row->setContentsMargins(12 + lead, 0, 12, 0);
        input_->setFrame(false);
        input_->setFont(Theme::font(Theme::Face::text, 14, 400));
        input_->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    update();
}

double PindleField::focusShown() const { return focus_->value(); }

void PindleField::setGlass(bool glass) {
    glass_ = glass;
    update();
}

QSize PindleField::sizeHint() const { return QSize(220, 34); }

bool PindleField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool now = event->type() == QEvent::FocusIn;
        if (now != focused_) {
            focused_ = now;
            focus_->animate(now ? 1 : 0, kitMotion(Motion::snappy()));
            update();
            if (focusChange) focusChange(now);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PindleField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    if (native_) {
        if (!icon_.isEmpty())
            SymbolIcons::paint(p, QRectF(0, height() / 2.0 - 8, 16, 16), icon_,
                               palette().color(QPalette::PlaceholderText));
        return;
    }
    const double f = std::clamp(focus_->value(), 0.0, 1.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (glass_) {
        QColor fill = TokenStyle::resolved(QStringLiteral("surface"), scheme);
        fill.setAlphaF(fill.alphaF() * float(0.42 + 0.3 * f));
        p.fillPath(shape, fill);
        QColor hair = TokenStyle::resolved(QStringLiteral("hairline"), scheme);
        hair.setAlphaF(hair.alphaF() * 0.9f);
        SkinLooks::strokeInside(p, shape, hair, 1);
    } else {
        paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
        p.fillPath(shape, TokenStyle::resolved(QStringLiteral("field"), scheme));
    }
    if (f > 0) {
        QColor ring = TileEnvironment::ink(this).resolve(scheme);
        ring.setAlphaF(ring.alphaF() * float(0.35 * f));
        SkinLooks::strokeInside(p, shape, ring, 2);
    }
    if (!icon_.isEmpty())
        SymbolIcons::paint(p, QRectF(12, height() / 2.0 - 6, 12, 12), icon_,
                           TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    QPalette pal = input_->palette();
    pal.setColor(QPalette::Text, TokenStyle::resolved(QStringLiteral("ink"), scheme));
    // The prompt in the theme's muted ink too: the platform's grey is lost on a dark field.
    pal.setColor(QPalette::PlaceholderText, TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    input_->setPalette(pal);
}

namespace {
// The picture of an empty state: a tilted glyph, with the face at its corner.
class EmptyArt : public QWidget {
public:
    EmptyArt(TileGlyph glyph, QString state, bool mascot, QSizeF size, QWidget* parent)
        : QWidget(parent), glyph_(std::move(glyph)), state_(std::move(state)), mascot_(mascot) {
        setFixedSize(size.toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = TileEnvironment::scheme(this);
        if (glyph_.kind == TileGlyph::Kind::none) {
            Face::paint(p, QRectF(0, 0, 64, 64), QStringLiteral("vetra-panel"), state_);
            return;
        }
        const QRectF frame = mascot_ ? QRectF(4, 0, 84, 64) : QRectF(0, 2, 68, 64);
        const QRectF glyph = mascot_ ? QRectF(frame.left(), frame.top(), 52, 52)
                                     : QRectF(frame.center().x() - 26, frame.center().y() - 26, 52, 52);
        p.save();
        p.translate(glyph.center());
        p.rotate(-8);
        p.translate(-glyph.center());
        paintGlyph(p, glyph, glyph_, TileEnvironment::ink(this), scheme);
        p.restore();
        // At the frame's bottom-right corner, nudged 4 right and 6 down past it.
        if (mascot_) Face::paint(p, QRectF(92 - 46 + 4, 68 - 46 + 6, 46, 46), QStringLiteral("vetra-panel"), state_);
    }

private:
    TileGlyph glyph_;
    QString state_;
    bool mascot_;
};
} // namespace

EmptyState::EmptyState(const QString& text, const QString& state, bool mascot, std::optional<Action> action,
                       const TileGlyph& glyph, QWidget* parent)
    : QWidget(parent), glyph_(glyph), mascot_(mascot) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(12);
    column->addStretch(1);
    // With the face, the art reaches 4 right and 6 below its frame.
    const QSizeF art = artSize() + (mascot_ && glyph_.kind != TileGlyph::Kind::none ? QSizeF(4, 6) : QSizeF());
    column->addWidget(new EmptyArt(glyph_, state, mascot_, art, this), 0, Qt::AlignHCenter);
    auto* message = new QLabel(text, this);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    message->setFont(Theme::font(Theme::Face::text, 14, 400));
    followInkToken(message, QStringLiteral("muted-deep"));
    column->addWidget(message);
    if (action)
        column->addWidget(new PindleButton(action->title, {}, PindleButton::Kind::soft, true, action->run, this), 0,
                          Qt::AlignHCenter);
    column->addStretch(1);
}

namespace {
constexpr int kMarkInset = 4;

// Shows its one child dimmed to 0.55 and fading to nothing at the bottom, under the sample
// mark at full strength; takes no input.
class SampleArea : public QWidget {
public:
    SampleArea(QWidget* sample, QWidget* parent) : QWidget(parent), sample_(sample) {
        sample_->setParent(this);
        sample_->hide(); // drawn by this area, never shown as a live widget
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Assistive technology reads the mark, never the made-up rows behind it.
        auto* mark = new SampleMark(this);
        mark->move(kMarkInset, kMarkInset);
        mark_ = mark;
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int h = std::max(sample_->sizeHint().height(), 1);
        sample_->resize(width(), h);
        QImage picture(QSize(width(), h) * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(devicePixelRatioF());
        picture.fill(Qt::transparent);
        sample_->render(&picture, {}, {}, QWidget::DrawChildren);
        {
            QPainter mask(&picture);
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient fade(0, 0, 0, std::max(height() - markClearance(), 1));
            fade.setColorAt(0, Qt::black);
            fade.setColorAt(0.5, QColor::fromRgbF(0, 0, 0, 0.8f));
            fade.setColorAt(1, Qt::transparent);
            mask.fillRect(QRectF(0, 0, width(), h), fade);
        }
        QPainter p(this);
        p.setClipRect(rect());
        p.setOpacity(0.55);
        // The made-up rows start below the mark: a badge of their own at the trailing corner
        // (a count of late reminders, say) would otherwise sit under it.
        p.drawImage(QPointF(0, markClearance()), picture);
    }
    int markClearance() const { return mark_->y() + mark_->height() + kMarkInset; }
    // Inset from the corner, so the kit's swap blur keeps the mark inside the area it enters.
    void resizeEvent(QResizeEvent*) override { mark_->move(width() - mark_->width() - kMarkInset, kMarkInset); }

private:
    QWidget* sample_;
    QWidget* mark_;
};

QFont sampleMarkFont() { return Theme::font(Theme::Face::text, 11, 600); }

QLabel* kitLabel(const QString& text, Theme::Face face, double pt, double weight, const QString& token, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(face, pt, weight));
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    followInkToken(l, token);
    return l;
}
} // namespace

SampleMark::SampleMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sampleMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    setToolTip(QStringLiteral("Made-up content, shown until this is set up. Nothing here is yours."));
    const QFontMetricsF m(sampleMarkFont());
    setFixedSize(int(std::ceil(m.horizontalAdvance(text) + 16)), int(std::ceil(m.height() + 6)));
}

void SampleMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    const QColor ink = TileEnvironment::ink(this).resolve(scheme);
    // A solid capsule: the mark reads the same over whatever picture lies under it.
    QColor edge = ink;
    edge.setAlphaF(ink.alphaF() * 0.35f);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(TokenStyle::resolved(QStringLiteral("surface"), scheme));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(sampleMarkFont());
    p.setPen(ink);
    p.drawText(QRectF(rect()), Qt::AlignCenter, text);
}

PreviewEmpty::PreviewEmpty(const QString& title, const std::optional<QString>& text, std::optional<Action> action,
                           QWidget* sample, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    area_ = new SampleArea(sample, this);
    column->addWidget(area_, 1);
    auto* block = new QWidget(this);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    lines->addWidget(kitLabel(title, Theme::Face::display, 15, 600, QStringLiteral("ink"), block));
    if (text) lines->addWidget(kitLabel(*text, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), block));
    if (action) {
        lines->addSpacing(8);
        auto* button = new PindleButton(action->title, action->icon, PindleButton::Kind::primary, true, action->run, block);
        button->setEnabled(!action->busy);
        lines->addWidget(button, 0, Qt::AlignHCenter);
    }
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(block);
}

QSizeF EmptyState::artSize() const {
    if (glyph_.kind == TileGlyph::Kind::none) return {64, 64};
    return mascot_ ? QSizeF(92, 68) : QSizeF(68, 68);
}

} // namespace vetra
