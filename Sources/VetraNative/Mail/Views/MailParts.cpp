#include "VetraNative/Mail/Views/MailParts.h"

#include "VetraCore/Mail/MailText.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace vetra {

namespace mailpartsdetail {

// One wave of the dots: up over 0.55 s and down again, the last dot 0.28 s behind the first.
constexpr double kRiseSeconds = 0.55;
constexpr double kDotDelay = 0.14;
constexpr int kWaveMs = int(2 * kRiseSeconds * 1000);

// One point of "hairline", its token read when it paints.
class MailHairline : public QWidget {
public:
    explicit MailHairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), TokenStyle::resolved(QStringLiteral("hairline"), tileScheme(this)));
    }
};

bool stillSkin() {
    return !spec(Theme::skin()).motion.animatesPanel || ThemeController::shared().reduceMotion();
}

} // namespace mailpartsdetail

using namespace mailpartsdetail;

StatusText* MailParts::text(const QString& text, double size, double weight, const QString& token, QWidget* parent,
                            int lines, Theme::Face face) {
    auto* t = new StatusText(text, face, size, weight, token, parent);
    if (lines > 1) t->setMaxLines(lines);
    return t;
}

QWidget* MailParts::rule(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(40, 0, 0, 0);
    row->addWidget(new MailHairline(box));
    return box;
}

void MailParts::enter(QWidget* view) {
    if (!view || !view->isVisible()) return;
    AgentMotion::play(view, AgentMotion::cardAway(), true);
}

// ---- MailHeroRow ----------------------------------------------------------------------------

MailHeroRow::MailHeroRow(int count, const QString& title, const QString& sub, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    number_ = new RollingNumber(count, BigTime::Size::big, count < 1 ? QStringLiteral("muted-deep") : QStringLiteral("ink"),
                                this);
    row->addWidget(number_);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(MailParts::text(title, 13, 600, QStringLiteral("ink"), this));
    words->addWidget(MailParts::text(sub, 13, 400, QStringLiteral("muted-deep"), this));
    row->addLayout(words);
    row->addStretch(1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

// ---- MailChip -------------------------------------------------------------------------------

MailChip::MailChip(const QString& text, const std::optional<QString>& symbol, const QString& bg, const QString& ink,
                   QWidget* parent)
    : QWidget(parent), text_(text), symbol_(symbol), bg_(bg), ink_(ink) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize MailChip::sizeHint() const {
    const QFontMetricsF m(Theme::font(Theme::Face::text, 12, 600));
    const double symbol = symbol_ ? 8 + 3 : 0;
    return QSize(int(std::ceil(7 + symbol + m.horizontalAdvance(text_) + 7)), 20);
}

void MailChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, TokenStyle::resolved(bg_, scheme));
    const QColor ink = TokenStyle::resolved(ink_, scheme);
    double x = 7;
    if (symbol_) {
        SymbolIcons::paint(p, QRectF(x, (height() - 8) / 2.0, 8, 8), *symbol_, ink);
        x += 8 + 3;
    }
    p.setFont(Theme::font(Theme::Face::text, 12, 600));
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ---- WorkingDots ----------------------------------------------------------------------------

WorkingDots::WorkingDots(const QString& token, QWidget* parent) : QWidget(parent), token_(token) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clock_ = new QVariantAnimation(this);
    clock_->setStartValue(0.0);
    clock_->setEndValue(1.0);
    clock_->setDuration(kWaveMs);
    clock_->setLoopCount(-1);
    connect(clock_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

double WorkingDots::rise(int i, double t) {
    // Ease in and out towards the top, back down the same way, repeating every wave.
    const double local = std::fmod(std::max(0.0, t - kDotDelay * i), 2 * kRiseSeconds) / kRiseSeconds;
    const double leg = local <= 1 ? local : 2 - local;
    return leg * leg * (3 - 2 * leg);
}

bool WorkingDots::waving() const { return clock_->state() == QAbstractAnimation::Running; }

void WorkingDots::showEvent(QShowEvent*) {
    if (!stillSkin()) clock_->start();
}

void WorkingDots::hideEvent(QHideEvent*) { clock_->stop(); }

void WorkingDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor ink = TokenStyle::resolved(token_, tileScheme(this));
    const double t = waving() ? clock_->currentTime() / 1000.0 : 0;
    for (int i = 0; i < 3; ++i) {
        // A dot that keeps still stands up and bright: the wave's peak, not its trough.
        const double up = waving() ? rise(i, t) : 1;
        QColor c = ink;
        c.setAlphaF(ink.alphaF() * (0.25 + 0.75 * up));
        p.setBrush(c);
        p.drawEllipse(QRectF(i * 6.0, 3 - 2 * up, 3, 3));
    }
}

// ---- PrivacyNote ----------------------------------------------------------------------------

PrivacyNote::PrivacyNote(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(MailText::privacyLine);
    press_ = new PressStyle(this);
    popover_ = new PindlePopover(this, PopoverEdge::top, [] {
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 14, 14, 14);
        StatusText* line = MailParts::text(MailText::privacyLine, 13, 400, QStringLiteral("ink"), card, 8);
        line->setFixedWidth(260);
        line->setFixedHeight(line->heightForWidth(260));
        column->addWidget(line);
        return card;
    });
    connect(this, &QAbstractButton::clicked, this, [this] { popover_->setPresented(!popover_->presented()); });
}

QSize PrivacyNote::sizeHint() const {
    const QFontMetricsF m(Theme::font(Theme::Face::text, 12, 500));
    return QSize(int(std::ceil(10 + 6 + m.horizontalAdvance(label) + 6 + 10)), std::max(18, int(std::ceil(m.height()))));
}

void PrivacyNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    press_->apply(p, QRectF(rect()));
    const QColor ink = TokenStyle::resolved(QStringLiteral("muted-deep"), tileScheme(this));
    const double mid = height() / 2.0;
    SymbolIcons::paint(p, QRectF(0, mid - 5, 10, 10), QStringLiteral("lock.fill"), ink);
    p.setFont(Theme::font(Theme::Face::text, 12, 500));
    p.setPen(ink);
    const QFontMetricsF m(p.font());
    const double x = 16;
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.setOpacity(p.opacity() * 0.7);
    SymbolIcons::paint(p, QRectF(x + m.horizontalAdvance(label) + 6, mid - 5, 10, 10), QStringLiteral("info.circle"), ink);
}

} // namespace vetra
