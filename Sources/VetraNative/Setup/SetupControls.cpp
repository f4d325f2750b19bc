#include "VetraNative/Setup/SetupControls.h"

#include "VetraCore/Notch/PillPreview.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vetra {

namespace {

SkinSpec::Controls controls() { return spec(Theme::skin()).controls; }

QColor token(const QString& name) { return TokenStyle::resolved(name, ThemeController::scheme()); }

QPainterPath fieldShape(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    return path;
}

// The field look shared by the text field and the select's face: "field" with a near shadow.
void paintFieldGround(QPainter& p, const QRectF& r) {
    const QPainterPath shape = fieldShape(r);
    paintThemeShadow(p, shape, QStringLiteral("sh-near"), ThemeController::scheme());
    p.fillPath(shape, token(QStringLiteral("field")));
}

QFont entryFont() { return Theme::font(Theme::Face::text, 15, 500); }

// One option of the gel form: an aqua radio button and its label; a click always reports.
class SegRadio : public QAbstractButton {
public:
    SegRadio(const QString& label, bool on, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setCheckable(true);
        setChecked(on);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return QSize(int(std::ceil(15 + 6 + fm.horizontalAdvance(text()))), 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double top = (height() - 15) / 2.0;
        paintAquaCheck(p, QRectF(0, top, 15, 15), isChecked(), true);
        p.setFont(font());
        p.setPen(token(QStringLiteral("ink")));
        p.drawText(QRectF(21, 0, width() - 21, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    // The click reports without flipping: the seg's caller owns the choice.
    void nextCheckState() override {}
};

} // namespace

// SetupSeg

SetupSeg::SetupSeg(QList<SegmentOption> options, const QString& chosen, bool compact,
                   std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), chosen_(chosen), compact_(compact), pick_(std::move(pick)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    rebuild();
    connect(&ThemeController::shared(), &ThemeController::skinChanged, this, [this] { rebuild(); });
}

void SetupSeg::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    pills_ = nullptr;
    radios_.clear();
    const auto style = controls();
    form_ = style == SkinSpec::Controls::gel      ? Form::radios
            : style == SkinSpec::Controls::native ? Form::pills
                                                  : Form::pillsOnWash;
    if (form_ == Form::radios) {
        for (const auto& [value, label] : options_) {
            auto* radio = new SegRadio(label, value == chosen_, this);
            radio->setFont(Theme::font(Theme::Face::text, 13, 400));
            connect(radio, &QAbstractButton::clicked, this, [this, v = value] {
                if (pick_) pick_(v);
            });
            radios_.append(radio);
            row->addWidget(radio);
        }
        row->addStretch(1);
    } else {
        pills_ = new SegmentedPills(options_, chosen_, compact_, [this](const QString& v) {
            if (pick_) pick_(v);
        }, this);
        row->addWidget(pills_);
        row->addStretch(1);
    }
    updateGeometry();
    update();
}

void SetupSeg::setChosen(const QString& chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    if (pills_) pills_->setSelection(chosen_);
    for (qsizetype i = 0; i < radios_.size() && i < options_.size(); ++i)
        radios_[i]->setChecked(options_[i].first == chosen_);
    update();
}

QSize SetupSeg::sizeHint() const { return layout()->sizeHint(); }

void SetupSeg::paintEvent(QPaintEvent*) {
    if (form_ != Form::pillsOnWash || !pills_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(SkinLooks::capsule(QRectF(pills_->geometry())), token(QStringLiteral("wash-1")));
}

// AppearanceSeg and StyleSeg

namespace {

QList<SegmentOption> prefOptions() {
    return {{rawValue(ThemePref::light), QStringLiteral("Light")},
            {rawValue(ThemePref::dark), QStringLiteral("Dark")},
            {rawValue(ThemePref::system), QStringLiteral("System")}};
}

QList<SegmentOption> styleOptions() {
    return {{rawValue(ThemeStyle::colourful), QStringLiteral("Colourful")},
            {rawValue(ThemeStyle::mono), QStringLiteral("Black & white")}};
}

} // namespace

AppearanceSeg::AppearanceSeg(ThemeController& theme, ShellRequests* shell, bool compact, QWidget* parent)
    : SetupSeg(prefOptions(), rawValue(theme.pref()), compact,
               [t = &theme, shell](const QString& value) {
                   const auto pref = parseThemePref(value);
                   if (!pref) return;
                   t->choose(*pref);
                   ShellActions::preview(shell, PillPreview::Setting::theme);
               },
               parent) {
    setAccessibleName(QStringLiteral("Appearance"));
    connect(&theme, &ThemeController::prefChanged, this, [this, t = &theme] { setChosen(rawValue(t->pref())); });
}

StyleSeg::StyleSeg(ThemeController& theme, ShellRequests* shell, bool compact, QWidget* parent)
    : SetupSeg(styleOptions(), rawValue(theme.style()), compact,
               [t = &theme, shell](const QString& value) {
                   const auto style = parseThemeStyle(value);
                   if (!style) return;
                   t->chooseStyle(*style);
                   ShellActions::preview(shell, PillPreview::Setting::mono);
               },
               parent) {
    setAccessibleName(QStringLiteral("Style"));
    connect(&theme, &ThemeController::styleChanged, this, [this, t = &theme] { setChosen(rawValue(t->style())); });
}

// SetupField

SetupField::SetupField(const QString& placeholder, bool secret, std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent), input_(new QLineEdit(this)), onSubmit_(std::move(onSubmit)), fade_(new QVariantAnimation(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(input_);
    input_->setPlaceholderText(placeholder);
    input_->setFrame(false);
    input_->setFont(entryFont());
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (secret) {
        input_->setEchoMode(QLineEdit::Password);
        // No copy-out or menu route to the hidden text.
        input_->setContextMenuPolicy(Qt::NoContextMenu);
    }
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit_) onSubmit_();
    });
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        ring_ = v.toDouble();
        update();
    });
    setMinimumHeight(38);
    restyle();
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] { restyle(); });
}

void SetupField::restyle() {
    QPalette pal = input_->palette();
    pal.setColor(QPalette::Text, token(QStringLiteral("ink")));
    pal.setColor(QPalette::PlaceholderText, token(QStringLiteral("muted")));
    pal.setColor(QPalette::Base, Qt::transparent);
    input_->setPalette(pal);
    // The setup pages sit in a scroll area with a style sheet, under which a palette alone
    // does not reach the line edit (it drew white in the dark): the sheet says it too.
    const auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
    };
    input_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(css(token(QStringLiteral("ink")))));
    update();
}

bool SetupField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focused_ = event->type() == QEvent::FocusIn;
        const MotionCurve& curve = kitMotion(Motion::snappy());
        fade_->stop();
        const double target = focused_ ? 1.0 : 0.0;
        if (curve.lengthMs() <= 0) {
            ring_ = target;
            update();
        } else {
            fade_->setStartValue(ring_);
            fade_->setEndValue(target);
            fade_->setEasingCurve(curve.easing());
            fade_->setDuration(curve.lengthMs());
            fade_->start();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize SetupField::sizeHint() const { return {240, 38}; }

void SetupField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintFieldGround(p, r);
    if (ring_ > 0) {
        QColor focus = token(QStringLiteral("focus"));
        focus.setAlphaF(focus.alphaF() * 0.6 * std::clamp(ring_, 0.0, 1.0));
        p.setPen(QPen(focus, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(fieldShape(r.adjusted(1, 1, -1, -1)));
    }
}

// SetupSelect

SetupSelect::SetupSelect(QList<SegmentOption> options, const QString& value,
                         std::function<void(const QString&)> setValue, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), value_(value), setValue_(std::move(setValue)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    setMinimumHeight(38);
    rebuild();
    connect(&ThemeController::shared(), &ThemeController::skinChanged, this, [this] { rebuild(); });
}

QString SetupSelect::labelFor(const QList<SegmentOption>& options, const QString& value) {
    for (const auto& [v, label] : options)
        if (v == value) return label;
    return options.isEmpty() ? QString() : options.first().second;
}

void SetupSelect::rebuild() {
    if (native_) {
        native_->deleteLater();
        native_ = nullptr;
    }
    if (controls() == SkinSpec::Controls::native) {
        native_ = new QComboBox(this);
        for (const auto& [v, label] : options_) native_->addItem(label, v);
        const int at = native_->findData(value_);
        native_->setCurrentIndex(at);
        connect(native_, &QComboBox::activated, this, [this](int index) { choose(index); });
        layout()->addWidget(native_);
        setCursor(Qt::ArrowCursor);
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    updateGeometry();
    update();
}

void SetupSelect::setValue(const QString& value) {
    value_ = value;
    if (native_) native_->setCurrentIndex(native_->findData(value_));
    update();
}

void SetupSelect::choose(int index) {
    if (index < 0 || index >= options_.size()) return;
    const QString v = options_[index].first;
    if (setValue_) setValue_(v);
    setValue(v);
}

QSize SetupSelect::sizeHint() const {
    if (native_) return native_->sizeHint().expandedTo({0, 38});
    const QFontMetricsF fm(entryFont());
    double widest = 0;
    for (const auto& option : options_) widest = std::max(widest, fm.horizontalAdvance(option.second));
    return QSize(int(std::ceil(12 + widest + 8 + 10 + 12)), 38);
}

void SetupSelect::paintEvent(QPaintEvent*) {
    if (native_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintFieldGround(p, r);
    p.setFont(entryFont());
    p.setPen(token(QStringLiteral("ink")));
    const QRectF text = r.adjusted(12, 0, -(12 + 10 + 8), 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(entryFont()).elidedText(labelFor(options_, value_), Qt::ElideRight, text.width()));
    SymbolIcons::paint(p, QRectF(r.right() - 12 - 10, r.center().y() - 5, 10, 10),
                       QStringLiteral("chevron.up.chevron.down"), token(QStringLiteral("muted")));
}

void SetupSelect::mouseReleaseEvent(QMouseEvent* e) {
    if (native_ || !rect().contains(e->position().toPoint())) return;
    QMenu menu(this);
    for (int i = 0; i < options_.size(); ++i)
        menu.addAction(options_[i].second, this, [this, i] { choose(i); });
    menu.exec(mapToGlobal(QPoint(0, height())));
}

} // namespace vetra
