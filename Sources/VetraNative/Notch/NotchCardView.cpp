#include "VetraNative/Notch/NotchCardView.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Support/BuildInfo.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace vetra {

namespace {

QColor token(const QString& name) { return TokenStyle::resolved(name, ThemeController::scheme()); }

QLabel* text(const QString& words, Theme::Face face, double size, double weight, const QString& colour,
             double tracking = 0, QWidget* parent = nullptr) {
    auto* label = new QLabel(words, parent);
    QFont font = Theme::font(face, size, weight);
    if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, token(colour));
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* title(const QString& words) {
    return text(words, Theme::Face::display, 18, 600, QStringLiteral("ink"), Theme::skinSpec().fonts.tracking * -0.36);
}

QLabel* body(const QString& words) {
    QLabel* label = text(words, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"));
    label->setWordWrap(true);
    return label;
}

// A fixed-size patch painted by a function.
class Painted : public QWidget {
public:
    Painted(QSizeF size, std::function<void(QPainter&)> draw) : draw_(std::move(draw)) {
        setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        draw_(p);
    }

private:
    std::function<void(QPainter&)> draw_;
};

// The four step dots: the current one a 16-point capsule in the ink, the others 6-point dots
// in "wash-2". Between steps each dot's share of the wide shape follows how near the moving
// place is to it, so the old dot narrows and fades as the new one grows.
class TourDots : public QWidget {
public:
    static constexpr double dot = 6, wide = 16, gap = 6;
    TourDots(int step, QColor on, QColor off) : on_(on), off_(off) {
        setFixedSize(int(4 * dot + (wide - dot) + 3 * gap), int(dot));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        place_ = new KitTween(this, std::min(step, 3));
    }
    void go(int step, const MotionCurve& motion) { place_->animate(std::min(step, 3), motion); }
    bool moving() const { return place_->moving(); }
    QList<double> widths() const {
        QList<double> out;
        for (int i = 0; i < 4; ++i) out << dot + (wide - dot) * share(i);
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        double x = 0;
        for (int i = 0; i < 4; ++i) {
            const double k = share(i), w = dot + (wide - dot) * k;
            p.setBrush(blend(k));
            p.drawRoundedRect(QRectF(x, 0, w, dot), dot / 2, dot / 2);
            x += w + gap;
        }
    }

private:
    double share(int i) const { return std::clamp(1 - std::abs(place_->value() - i), 0.0, 1.0); }
    QColor blend(double k) const {
        const auto mix = [k](double a, double b) { return a + (b - a) * k; };
        return QColor::fromRgbF(float(mix(off_.redF(), on_.redF())), float(mix(off_.greenF(), on_.greenF())),
                                float(mix(off_.blueF(), on_.blueF())), float(mix(off_.alphaF(), on_.alphaF())));
    }
    QColor on_, off_;
    KitTween* place_ = nullptr;
};

// The step row's two pictures while they swap in place: the old one fading out (and blurring
// when the skin blurs its swaps), the new one fading in (and sharpening).
class StepSwapShot : public QWidget {
public:
    StepSwapShot(QWidget* parent, QPixmap before, QPixmap after, bool blur, std::function<double()> progress)
        : QWidget(parent), before_(std::move(before)), after_(std::move(after)), blur_(blur),
          progress_(std::move(progress)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const double t = std::clamp(progress_(), 0.0, 1.0);
        draw(p, before_, 1 - t, kitSwapBlur * t);
        draw(p, after_, t, kitSwapBlur * (1 - t));
    }

private:
    void draw(QPainter& p, const QPixmap& picture, double opacity, double radius) const {
        if (opacity <= 0 || picture.isNull()) return;
        p.setOpacity(opacity);
        if (blur_ && radius > 0.2) {
            const QImage soft = gaussianBlur(picture.toImage(), radius * picture.devicePixelRatio());
            p.drawImage(QPointF(0, 0), soft);
        } else {
            p.drawPixmap(QPointF(0, 0), picture);
        }
    }
    QPixmap before_, after_;
    bool blur_;
    std::function<double()> progress_;
};

// A widget's own drawing on a clear ground (grab() would lay the window colour under it).
QPixmap picture(QWidget* widget) {
    const qreal dpr = widget->devicePixelRatioF();
    QPixmap shot(widget->size() * dpr);
    shot.setDevicePixelRatio(dpr);
    shot.fill(Qt::transparent);
    widget->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

const std::array<TourStep, 4>& TourStep::all() {
    static const std::array<TourStep, 4> steps{{
        // Linux screens have no notch: the pill at the top centre is what the user points at.
        {QStringLiteral("cursorarrow.motionlines"), QStringLiteral("Point at the pill"),
         QStringLiteral("Pindle opens when your pointer reaches the pill at the top of the screen and folds away "
                        "when it leaves. Try it now.")},
        {QStringLiteral("rectangle.split.3x1.fill"), QStringLiteral("Your tabs"),
         QStringLiteral("Time, Music and the rest sit in a row of tabs, with Agents above them. Click one, or scroll "
                        "sideways.")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("Answer from the pill"),
         QStringLiteral("When an agent asks to run something, the question drops from the pill. Approve or deny "
                        "this practice one.")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("Setup has the rest"),
         QStringLiteral("Connections, shortcuts and the pill's look live in Setup: the tray icon, or a right "
                        "click on the pill.")},
    }};
    return steps;
}

const TourStep& TourStep::at(int step) { return all()[std::clamp(step, 0, 3)]; }

QPainterPath caretPath(const QRectF& r) {
    const double mid = r.center().x(), lean = 0.18 * r.width();
    QPainterPath path(r.bottomLeft());
    path.quadTo(QPointF(mid - lean, r.top()), QPointF(mid, r.top()));
    path.quadTo(QPointF(mid + lean, r.top()), r.bottomRight());
    path.closeSubpath();
    return path;
}

QString NotchCardView::appVersion() { return BuildInfo::version(); }

NotchCardView::NotchCardView(NotchCardModel& model, Actions actions, const QString& ink, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)), ink_(ink) {
    resize(int(NotchCards::windowWidth), int(NotchCards::windowHeight));
    motion_ = new QVariantAnimation(this);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
        if (onOutlineChanged) onOutlineChanged();
    });
    connect(motion_, &QVariantAnimation::finished, this, [this] {
        snapshot_ = QPixmap();
        if (body_) body_->setVisible(shown_);
        update();
        if (onOutlineChanged) onOutlineChanged();
    });
    top_ = model_.top();
    glide_ = new QVariantAnimation(this);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        top_ = v.toDouble();
        relayout();
    });
    // A spring's curve may stop a hair short: the card lands exactly where it belongs.
    connect(glide_, &QVariantAnimation::finished, this, [this] {
        top_ = glide_->endValue().toDouble();
        relayout();
    });
    connect(&model_, &NotchCardModel::changed, this, [this] {
        const auto card = model_.card();
        const auto isTour = [](const std::optional<NotchCardModel::Card>& c) {
            return c && c->kind == NotchCardModel::Card::Kind::tour;
        };
        if (card != built_ && isTour(card) && isTour(built_) && body_) {
            built_ = card;
            swapStep(card->step);
        } else if (card != built_) {
            rebuild();
        }
        if (model_.shown() != shown_) shownChanged();
        followTop();
        relayout();
    });
    // A new look rebuilds the card with the new colours, fonts and radius.
    const auto restyle = [this] {
        built_.reset();
        rebuild();
        relayout();
    };
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, restyle);
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, restyle);
    rebuild();
    shown_ = model_.shown();
    progress_ = shown_ ? 1 : 0;
    if (body_) body_->setVisible(shown_);
    relayout();
}

NotchCardView::~NotchCardView() = default;

void NotchCardView::rebuild() {
    endStepSwap();
    delete body_;
    body_ = nullptr;
    built_ = model_.card();
    if (!built_) {
        update();
        return;
    }
    QWidget* content = nullptr;
    switch (built_->kind) {
    case NotchCardModel::Card::Kind::tour:
        content = tour(built_->step);
        break;
    case NotchCardModel::Card::Kind::whatsNew:
        content = whatsNew(built_->notes);
        break;
    case NotchCardModel::Card::Kind::updates:
        content = updates();
        break;
    }
    body_ = content;
    body_->setParent(this);
    body_->setFixedWidth(int(cardWidth));
    // Hidden while the card is out or moving: the snapshot stands in for it.
    body_->setVisible(shown_ && !motion_->state());
    update();
}

QWidget* NotchCardView::lead(const QString& symbol, const QString& ink, const QString& tone) {
    const QColor fill = token(tone), glyph = token(ink);
    return new Painted(QSizeF(34, 34), [symbol, fill, glyph](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(0, 0, 34, 34));
        SymbolIcons::paint(p, QRectF(17 - 7.5, 17 - 7.5, 15, 15), symbol, glyph);
    });
}

QWidget* NotchCardView::tourHead(int step) {
    const TourStep& stop = TourStep::at(step);
    auto* head = new QWidget;
    QHBoxLayout* line = row(12);
    head->setLayout(line);
    line->addWidget(lead(stop.symbol, ink_, QStringLiteral("tone-lilac")), 0, Qt::AlignTop);
    QVBoxLayout* words = column(4);
    words->addWidget(title(stop.title));
    words->addWidget(body(stop.body));
    line->addLayout(words, 1);
    return head;
}

QWidget* NotchCardView::tourButtons(int step) {
    auto* buttons = new QWidget;
    QHBoxLayout* line = row(6);
    buttons->setLayout(line);
    using K = SetupKit::ButtonKind;
    const auto finish = [this](bool openSetup) {
        return [this, openSetup] {
            if (actions_.finish) actions_.finish(openSetup);
        };
    };
    const auto next = [this] {
        if (actions_.next) actions_.next();
    };
    if (step >= 3) {
        line->addWidget(SetupKit::button(QStringLiteral("Open Setup"), K::secondary, false, finish(true)));
        line->addWidget(SetupKit::button(QStringLiteral("Done"), K::primary, false, finish(false)));
    } else {
        line->addWidget(SetupKit::button(QStringLiteral("Skip"), K::ghost, false, finish(false)));
        line->addWidget(SetupKit::button(QStringLiteral("Next"), step == 2 ? K::secondary : K::primary, false, next));
    }
    return buttons;
}

QWidget* NotchCardView::tour(int step) {
    auto* content = new QWidget;
    QVBoxLayout* outer = column(14);
    content->setLayout(outer);
    head_ = tourHead(step);
    outer->addWidget(head_);

    QHBoxLayout* foot = row(6);
    dots_ = new TourDots(step, token(ink_), token(QStringLiteral("wash-2")));
    foot->addWidget(dots_, 0, Qt::AlignVCenter);
    foot->addSpacing(8);
    foot->addStretch(1);
    buttons_ = tourButtons(step);
    foot->addWidget(buttons_);
    outer->addLayout(foot);
    return content;
}

void NotchCardView::swapStep(int step) {
    endStepSwap();
    auto* outer = qobject_cast<QBoxLayout*>(body_->layout());
    if (!outer || !head_ || !buttons_ || !dots_) return rebuild();
    const bool onScreen = isVisible() && shown_ && !motion_->state();
    const KitSwap swap = kitSwap();
    const MotionCurve& rowMotion = kitMotion(Motion::spring()); // the card motion
    const QPixmap before = onScreen ? picture(head_) : QPixmap();

    QWidget* fresh = tourHead(step);
    delete outer->replaceWidget(head_, fresh);
    delete head_;
    head_ = fresh;
    QWidget* buttons = tourButtons(step);
    delete outer->replaceWidget(buttons_, buttons);
    delete buttons_;
    buttons_ = buttons;
    // Shown now, not on the layout's next turn, so the new row can be pictured at once.
    head_->setVisible(body_->isVisible());
    buttons_->setVisible(body_->isVisible());
    static_cast<TourDots*>(dots_.data())->go(step, onScreen ? kitMotion(Motion::snappy()) : Motion::cut());
    // The card takes the new step's height now.
    outer->activate();
    relayout();
    if (!onScreen || swap == KitSwap::instant || !(rowMotion.length() > 0)) return;

    // The new row is laid out but shows only as the swap's picture until the swap ends.
    const QPixmap after = picture(head_);
    QSizePolicy keep = head_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    head_->setSizePolicy(keep);
    head_->hide();
    swap_ = new KitTween(body_, 0);
    KitTween* tween = swap_;
    auto* shot = new StepSwapShot(body_, before, after, swap == KitSwap::fadeBlur, [tween] { return tween->value(); });
    shot->setGeometry(head_->geometry().united(QRect(head_->pos(), before.deviceIndependentSize().toSize())));
    shot->show();
    shot->raise();
    swapShot_ = shot;
    QPointer<NotchCardView> self(this);
    swap_->onFrame = [self, tween, shot = QPointer<QWidget>(shot)] {
        if (shot) shot->update();
        if (self && self->swap_ == tween && !tween->moving()) self->endStepSwap();
    };
    swap_->animate(1, rowMotion);
}

void NotchCardView::endStepSwap() {
    if (swapShot_) delete swapShot_;
    if (head_) head_->show();
    if (swap_) {
        // Often called from the tween's own frame: it goes once that frame is over.
        swap_->deleteLater();
        swap_ = nullptr;
    }
}

std::optional<double> NotchCardView::stepSwap() const {
    if (!swap_) return std::nullopt;
    return std::clamp(swap_->value(), 0.0, 1.0);
}

QList<double> NotchCardView::dotWidths() const {
    if (!dots_) return {};
    return static_cast<const TourDots*>(dots_.data())->widths();
}

QWidget* NotchCardView::whatsNew(const QList<WhatsNew>& notes) {
    auto* content = new QWidget;
    QVBoxLayout* outer = column(14);
    content->setLayout(outer);

    QHBoxLayout* head = row(12);
    head->addWidget(lead(QStringLiteral("sparkles"), ink_, QStringLiteral("tone-lilac")), 0, Qt::AlignTop);
    QVBoxLayout* words = column(2);
    const QString version = notes.isEmpty() ? appVersion() : notes.first().version;
    words->addWidget(text(QStringLiteral("New in Pindle ") + version, Theme::Face::text, 12, 500, ink_));
    words->addWidget(title(notes.isEmpty() ? QStringLiteral("What's new") : notes.first().title));
    head->addLayout(words);
    head->addStretch(1);
    outer->addLayout(head);

    QStringList items;
    for (const WhatsNew& note : notes) items += note.items;
    QVBoxLayout* bullets = column(8);
    const QColor dot = token(ink_);
    for (const QString& item : items.mid(0, 4)) {
        QHBoxLayout* line = row(10);
        QLabel* words = text(item, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"));
        words->setWordWrap(true);
        // The dot's bottom edge sits a point below the first line's baseline.
        const double baseline = QFontMetricsF(words->font()).ascent();
        line->addWidget(new Painted(QSizeF(5, baseline + 1), [dot, baseline](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(QRectF(0, baseline + 1 - 5, 5, 5));
        }), 0, Qt::AlignTop);
        line->addWidget(words, 1);
        bullets->addLayout(line);
    }
    outer->addLayout(bullets);

    QHBoxLayout* foot = row(6);
    foot->addStretch(1);
    foot->addWidget(SetupKit::button(QStringLiteral("Got it"), SetupKit::ButtonKind::primary, false, [this] {
        if (actions_.finish) actions_.finish(false);
    }));
    outer->addLayout(foot);
    return content;
}

QWidget* NotchCardView::updates() {
    auto* content = new QWidget;
    QVBoxLayout* outer = column(14);
    content->setLayout(outer);

    QHBoxLayout* head = row(12);
    head->addWidget(lead(QStringLiteral("arrow.down.to.line"), QStringLiteral("ink-blue"), QStringLiteral("wash-1")),
                    0, Qt::AlignTop);
    QVBoxLayout* words = column(4);
    words->addWidget(title(QStringLiteral("How should Pindle update?")));
    words->addWidget(body(QStringLiteral("Pindle looks for a new version once a day. It can install it by itself while "
                                         "you are away, or ask you first each time. Change it any time in Setup, "
                                         "General.")));
    head->addLayout(words, 1);
    outer->addLayout(head);

    QHBoxLayout* foot = row(6);
    foot->addSpacing(8);
    foot->addStretch(1);
    const auto answer = [this](UpdateChoice choice) {
        return [this, choice] {
            if (actions_.choose) actions_.choose(choice);
            if (actions_.finish) actions_.finish(false);
        };
    };
    foot->addWidget(SetupKit::button(QStringLiteral("Ask me first"), SetupKit::ButtonKind::secondary, false,
                                     answer(UpdateChoice::ask)));
    foot->addWidget(SetupKit::button(QStringLiteral("Update automatically"), SetupKit::ButtonKind::primary, false,
                                     answer(UpdateChoice::automatic)));
    outer->addLayout(foot);
    return content;
}

QRectF NotchCardView::cardRect() const {
    if (!body_) return {};
    const double h = body_->layout()->totalHeightForWidth(int(cardWidth)) + 2 * padding;
    const double w = cardWidth + 2 * padding;
    return QRectF((width() - w) / 2, top_ + caretSize.height(), w, h);
}

QRegion NotchCardView::outline(double margin) const {
    const QRectF card = cardRect();
    if (card.isEmpty()) return {};
    // While the card grows in or out as a picture it is drawn smaller than it stands: the
    // outline follows it, so its window never holds room where nothing is drawn (and where
    // the picture's own shadow would show round the smaller card).
    const bool moving = !snapshot_.isNull();
    if (moving && progress_ <= 0) return {};
    QTransform drawn;
    if (moving) {
        const QPointF anchor(width() / 2.0, top_);
        const double scale = pictureScale();
        drawn.translate(anchor.x(), anchor.y());
        drawn.scale(scale, scale);
        drawn.translate(-anchor.x(), -anchor.y());
    }
    const double radius = Theme::skinSpec().radii.tile;
    QPainterPath path;
    if (margin > 0)
        path.addRect(card.adjusted(-margin, -margin, margin, margin));
    else
        path.addRoundedRect(card, radius, radius);
    QRegion region(drawn.map(path).toFillPolygon().toPolygon());
    // The caret overlaps the card by a pixel so no seam opens between them.
    const QRectF caret(card.center().x() - caretSize.width() / 2, top_, caretSize.width(),
                       caretSize.height() + 1);
    return region.united(QRegion(drawn.map(caretPath(caret)).toFillPolygon().toPolygon()));
}

double NotchCardView::pictureScale() const { return 0.94 + 0.06 * progress_; }

void NotchCardView::followTop() {
    const double target = model_.top();
    if (target == (glide_->state() ? glide_->endValue().toDouble() : top_)) return;
    glide_->stop();
    // A card on screen glides to the island's new outline with the card motion; a card
    // coming in starts where it belongs.
    const bool onScreen = isVisible() && shown_ && !motion_->state() && body_;
    const MotionCurve& curve = !spec(Theme::skin()).motion.animatesPanel     ? Motion::cut()
                               : ThemeController::shared().reduceMotion() ? Motion::fade()
                                                                          : Motion::spring();
    if (!onScreen || curve.lengthMs() <= 0) {
        top_ = target;
        return;
    }
    glide_->setStartValue(top_);
    glide_->setEndValue(target);
    glide_->setDuration(curve.lengthMs());
    glide_->setEasingCurve(curve.easing());
    glide_->start();
}

void NotchCardView::relayout() {
    if (body_) {
        const QRectF card = cardRect();
        body_->setGeometry(QRect(int(card.left() + padding), int(card.top() + padding), int(cardWidth),
                                 int(card.height() - 2 * padding)));
    }
    update();
    if (onOutlineChanged) onOutlineChanged();
}

void NotchCardView::shownChanged() {
    shown_ = model_.shown();
    motion_->stop();
    if (!body_) {
        progress_ = shown_ ? 1 : 0;
        update();
        return;
    }
    // The card moves as one picture, so its buttons grow and fade with it.
    relayout();
    body_->setVisible(true);
    QPixmap shot(size() * devicePixelRatioF());
    shot.setDevicePixelRatio(devicePixelRatioF());
    shot.fill(Qt::transparent);
    {
        QPainter p(&shot);
        const double keep = progress_;
        snapshot_ = QPixmap();
        progress_ = 1;
        render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        progress_ = keep;
    }
    snapshot_ = shot;
    body_->setVisible(false);
    MotionCurve curve = shown_ ? MotionCurve{MotionCurve::Kind::spring, 0.38, 0.74}
                               : MotionCurve::bezier(0.42, 0, 1, 1, 0.12);
    if (shown_ && ThemeController::shared().reduceMotion()) curve = Motion::fade();
    motion_->setStartValue(progress_);
    motion_->setEndValue(shown_ ? 1.0 : 0.0);
    motion_->setDuration(std::max(1, curve.lengthMs()));
    motion_->setEasingCurve(curve.easing());
    motion_->start();
}

void NotchCardView::paintEvent(QPaintEvent*) {
    if (!body_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    if (!snapshot_.isNull()) {
        // Grows from 0.94 about the caret's top and fades with the same progress.
        const double scale = pictureScale();
        const QPointF anchor(width() / 2.0, top_);
        p.setOpacity(std::clamp(progress_, 0.0, 1.0));
        p.translate(anchor);
        p.scale(scale, scale);
        p.translate(-anchor);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QPointF(0, 0), snapshot_);
        return;
    }
    if (progress_ <= 0) return;
    const double radius = Theme::skinSpec().radii.tile;
    QPainterPath box;
    box.addRoundedRect(card, radius, radius);
    paintThemeShadow(p, box, QStringLiteral("sh-2"), ThemeController::scheme());
    p.fillPath(box, token(QStringLiteral("surface")));
    const QRectF caret(card.center().x() - caretSize.width() / 2, top_, caretSize.width(),
                       caretSize.height() + 0.5);
    p.fillPath(caretPath(caret), token(QStringLiteral("surface")));
    // The hairline inside the edge.
    QPainterPath inner;
    inner.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    p.setPen(QPen(token(QStringLiteral("hairline")), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inner);
}

} // namespace vetra
