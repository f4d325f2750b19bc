#include "VetraNative/Theme/WidgetLook.h"

#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Theme/ToolTips.h"

#include <QMenu>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace vetra::WidgetLook {

namespace {

QColor token(const char* name, ThemeName scheme) {
    return TokenStyle::resolved(QString::fromLatin1(name), scheme);
}

// A colour as the style sheet writes it, alpha included.
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

void apply(QWidget* widget) {
    const ThemeName scheme = ThemeController::scheme();
    widget->setPalette(palette(scheme));
    widget->setFont(Theme::font(Theme::Face::text, 13, 400));
    if (qobject_cast<QMenu*>(widget)) widget->setStyleSheet(menuSheet(scheme));
}

} // namespace

QPalette palette(ThemeName scheme) {
    QPalette p;
    const QColor surface = token("surface", scheme), raised = token("raised", scheme);
    const QColor ink = token("ink", scheme), muted = token("muted", scheme);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, surface);
        p.setColor(group, QPalette::Base, raised);
        p.setColor(group, QPalette::AlternateBase, surface);
        p.setColor(group, QPalette::Button, raised);
        p.setColor(group, QPalette::WindowText, off ? muted : ink);
        p.setColor(group, QPalette::Text, off ? muted : ink);
        p.setColor(group, QPalette::ButtonText, off ? muted : ink);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::Highlight, token("blue", scheme));
        p.setColor(group, QPalette::HighlightedText, token("on-accent", scheme));
        p.setColor(group, QPalette::ToolTipBase, raised);
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::Mid, token("hairline", scheme));
        p.setColor(group, QPalette::Light, raised);
        p.setColor(group, QPalette::Dark, token("hairline", scheme));
    }
    return p;
}

QString menuSheet(ThemeName scheme) {
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 6px 0; }"
                          "QMenu::item { padding: 6px 22px 6px 14px; margin: 0 6px; border-radius: 6px; }"
                          "QMenu::item:selected { background: %4; color: %5; }"
                          "QMenu::item:disabled { color: %6; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 5px 12px; }")
        .arg(css(token("raised", scheme)), css(token("ink", scheme)), css(token("hairline", scheme)),
             css(token("tint-blue", scheme)), css(token("ink-blue", scheme)), css(token("muted", scheme)));
}

void followToolTips() {
    // The app draws its own tips; the platform's stay in the theme's colours for anything that
    // shows one directly.
    ToolTips::install();
    static bool following = false;
    const auto apply = [] {
        QToolTip::setPalette(palette(ThemeController::scheme()));
        QToolTip::setFont(Theme::font(Theme::Face::text, 12, 400));
    };
    apply();
    if (following) return;
    following = true;
    QObject::connect(&ThemeController::shared(), &ThemeController::currentChanged, &ThemeController::shared(), apply);
}

void follow(QWidget* widget) {
    if (!widget) return;
    apply(widget);
    QPointer<QWidget> held(widget);
    QObject::connect(&ThemeController::shared(), &ThemeController::currentChanged, widget, [held] {
        if (held) apply(held);
    });
}

} // namespace vetra::WidgetLook
