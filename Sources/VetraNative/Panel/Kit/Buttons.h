#pragma once

#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QPainterPath>
#include <QProxyStyle>

class QPushButton;
class QStyleOptionButton;

namespace vetra {

class KitTween;
class PressStyle;

// The dark look's gloss over a filled shape (og skin, dark scheme only): a light-to-dark
// sheen, a light upper rim and a dark outer edge. Draws nothing elsewhere.
void paintDarkSheen(QPainter& painter, const QPainterPath& shape, ThemeName scheme);

// The kit's capsule text button in four kinds, drawn in the current skin's control style
// (the gel look for gel, the capsule look otherwise). Hover brightens a primary button and
// fills a ghost one; the press and disabled looks come from PressStyle (gel shows its
// pressed gel and dims to 0.5 when disabled). The title never wraps or truncates.
class PindleButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, soft, ghost, danger };

    PindleButton(const QString& title, const QString& icon, Kind kind, bool compact, std::function<void()> action,
                 QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    bool compact() const { return compact_; }
    bool hovered() const { return hover_; }
    // The symbol beside the title, or empty.
    const QString& iconName() const { return icon_; }
    // How far the hover look has come (0 at rest, 1 hovered).
    double hoverShown() const;

    // Size, padding and fill of the current skin for a kind (exposed for tests).
    static double height(Kind kind, bool compact);
    static double padding(Kind kind, bool compact);
    QColor fill(ThemeName scheme) const;
    QColor ink(ThemeName scheme) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QFont font() const;
    QStyleOptionButton nativeOption() const;
    QColor fillAt(ThemeName scheme, double hover) const;
    QString icon_;
    Kind kind_;
    bool compact_;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
    KitTween* hoverTween_ = nullptr;
};

// The platform's own bordered buttons for the native control style: primary is the
// prominent (default, accent-filled) button, soft the bordered one, ghost the borderless
// (flat) one and danger a bordered one with a red title; compact takes the small size.
namespace NativeButtonLook {
void prepare(QStyleOptionButton& option, PindleButton::Kind kind, bool compact);
// The smaller font of the compact size, from the widget's own.
QFont font(const QFont& base, bool compact);
} // namespace NativeButtonLook

// The style a push button gets from nativeButton: the platform's button of a kind.
class NativeButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    NativeButtonStyle(PindleButton::Kind kind, bool compact);
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    PindleButton::Kind kind_;
    bool compact_;
};

// The kit's button style applied to any push button (its text and icon are the label): the
// gel look in the gel control style, else the capsule look (also under the native style,
// when a view applies it directly), with PindleButton's sizes, inks, hover and press.
class PindleButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    PindleButtonStyle(PindleButton::Kind kind, bool compact);
    PindleButton::Kind kind() const { return kind_; }
    bool compact() const { return compact_; }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

private:
    PindleButton::Kind kind_;
    bool compact_;
};

// Gives a push button the platform's look of a kind (NativeButtonStyle).
void nativeButton(QPushButton* button, PindleButton::Kind kind, bool compact);
// Gives a push button the kit's look of a kind in the current skin, decided again at every
// change of look: the platform's buttons under the native control style, else the kit's
// PindleButtonStyle. The action and the label stay the button's.
void kitButton(QPushButton* button, PindleButton::Kind kind, bool compact);

// A round symbol button with an on state. On, it fills with `onTint` (fill and ink tokens)
// or the tile's ink; off, it is "raised" with an "ink" symbol. The hover raises its shadow and,
// in the dark look where a shadow does not show, lightens the disc too. In the gel style it
// sits on a blue (on) or white (off) gel. The label is the tooltip and the accessible name.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Tint {
        QString fill, ink;
    };
    IconButton(const QString& symbol, const QString& label, bool on, double size, std::optional<Tint> onTint,
               std::function<void()> action, QWidget* parent = nullptr);
    void setOn(bool on);
    bool on() const { return on_; }
    // A button that stays (a card's head is made once) can change what it shows.
    void setSymbol(const QString& symbol);
    QColor discColour(ThemeName scheme) const;
    QColor symbolColour(ThemeName scheme) const;
    // How far the hover and on looks have come (0 to 1).
    double hoverShown() const;
    double onShown() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    // The disc and its symbol, as its paint event and its shadow's effect draw them.
    void paintFace(QPainter& p);
    QString symbol_;
    bool on_;
    double size_;
    std::optional<Tint> onTint_;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
    KitTween* hoverTween_ = nullptr;
    KitTween* onTween_ = nullptr;
};

// The platform's round button for the native control style: the accent-filled
// (prominent) disc when on, else the bordered one, in the desktop palette; a pressed or
// hovered disc takes the palette's matching shade.
void paintNativeCircle(QPainter& painter, const QRectF& rect, bool on, bool down, bool hovered,
                       const QPalette& palette, std::optional<QColor> tint = {});
// "sh-near" under a shape giving way to "sh-2" as `hover` goes from 0 to 1.
void paintHoverShadow(QPainter& painter, const QPainterPath& shape, double hover, ThemeName scheme);
// The mix of two colours, `t` of the way from a to b (clamped to 0...1).
QColor mixColour(const QColor& a, const QColor& b, double t);

// Return and Enter press the button while it has the focus, as Space does (the way GTK and
// most Linux programs do); a key held down presses it once. Each of the kit's buttons calls
// it as it is made.
void pressOnReturn(QAbstractButton* button);

// A keyboard key drawn as a small cap, for hint lines. Not interactive.
class Keycap : public QWidget {
    Q_OBJECT
public:
    explicit Keycap(const QString& key, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString key_;
};

} // namespace vetra
