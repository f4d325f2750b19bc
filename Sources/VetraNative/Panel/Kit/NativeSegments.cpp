#include "VetraNative/Panel/Kit/NativeSegments.h"

#include "VetraCore/Theme/ThemeTokens.h"
#include "VetraNative/Panel/Kit/NativeKit.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace vetra {

NativeSegments::NativeSegments(QList<SegmentOption> options, std::optional<QString> selection, bool compact,
                               std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)), compact_(compact),
      pick_(std::move(pick)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto& [value, label] : options_) {
        auto* b = new QToolButton(this);
        b->setText(label);
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setProperty("vetraValue", value);
        if (compact_) {
            QFont f = b->font();
            f.setPixelSize(11);
            b->setFont(f);
        }
        connect(b, &QToolButton::clicked, this, [this, value] {
            // The picker itself changes nothing: the caller's next selection is shown.
            show(selection_);
            if (pick_) pick_(value);
        });
        row->addWidget(b);
        segments_ << b;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followScheme(this);
    show(selection_);
}

void NativeSegments::setSelection(std::optional<QString> selection) {
    selection_ = std::move(selection);
    show(selection_);
}

void NativeSegments::show(std::optional<QString> selection) {
    for (auto* b : segments_) b->setChecked(selection && b->property("vetraValue").toString() == *selection);
}

NativeSwitch::NativeSwitch(const QString& label, std::function<bool()> isOn, std::function<void(bool)> setOn,
                           QWidget* parent)
    : QCheckBox(parent), isOn_(std::move(isOn)), setOn_(std::move(setOn)) {
    setAccessibleName(label);
    setText(QString());
    followScheme(this);
    if (const auto accent = Theme::accent()) {
        QPalette p = palette();
        p.setColor(QPalette::Highlight, *accent);
        setPalette(p);
    }
    sync();
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (setOn_) setOn_(on);
    });
}

void NativeSwitch::sync() {
    const QSignalBlocker quiet(this);
    setChecked(isOn_ ? isOn_() : false);
}

namespace SegmentLook {

namespace {
QFont labelFont(bool compact, bool chosen) {
    return Theme::font(Theme::Face::text, compact ? 11 : 13, chosen ? 600 : 500);
}
double itemWidth(const QString& label, bool compact, bool chosen) {
    return QFontMetricsF(labelFont(compact, chosen)).horizontalAdvance(label) + 2 * (compact ? 9 : 11);
}
} // namespace

QSizeF size(const QList<SegmentOption>& options, bool compact) {
    double w = 2 * 2;
    for (int i = 0; i < options.size(); ++i) w += itemWidth(options[i].second, compact, false) + (i ? 2 : 0);
    return {w, (compact ? 20.0 : 24.0) + 2 * 2};
}

void paint(QPainter& p, const QPointF& origin, const QList<SegmentOption>& options,
           const std::optional<QString>& selection, bool compact, ThemeName scheme) {
    const double h = compact ? 20 : 24;
    double w = 4;
    for (int i = 0; i < options.size(); ++i)
        w += itemWidth(options[i].second, compact, selection == options[i].first) + (i ? 2 : 0);
    const QRectF whole(origin, QSizeF(w, h + 4));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(whole, whole.height() / 2, whole.height() / 2);
    p.fillPath(ground, TokenStyle::resolved(QStringLiteral("veil"), scheme));
    double x = origin.x() + 2;
    for (const auto& [value, label] : options) {
        const bool chosen = selection == value;
        const double iw = itemWidth(label, compact, chosen);
        const QRectF item(x, origin.y() + 2, iw, h);
        if (chosen) {
            // The chosen capsule carries the "sh-near" shadows of the theme.
            const auto shadows = ThemeShadow::parse(ThemeTokens::shadows(scheme, Theme::style(), Theme::skin())
                                                        .value(QStringLiteral("sh-near")));
            for (const auto& s : shadows) {
                if (s.inset) continue;
                QPainterPath shade;
                shade.addRoundedRect(item.translated(s.x, s.y).adjusted(-s.spread, -s.spread, s.spread, s.spread),
                                     h / 2, h / 2);
                p.fillPath(shade, QColor::fromRgbF(float(ThemeTokens::rgba(s.color).r),
                                                   float(ThemeTokens::rgba(s.color).g),
                                                   float(ThemeTokens::rgba(s.color).b),
                                                   float(ThemeTokens::rgba(s.color).a)));
            }
            QPainterPath pill;
            pill.addRoundedRect(item, h / 2, h / 2);
            p.fillPath(pill, TokenStyle::resolved(QStringLiteral("tab-on"), scheme));
        }
        p.setFont(labelFont(compact, chosen));
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(item, Qt::AlignCenter | Qt::TextSingleLine, label);
        x += iw + 2;
    }
    p.restore();
}

} // namespace SegmentLook

} // namespace vetra
