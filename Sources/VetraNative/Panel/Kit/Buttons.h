#pragma once

#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QPainterPath>

namespace vetra {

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
    QString icon_;
    Kind kind_;
    bool compact_;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
};

// A round symbol button with an on state. On, it fills with `onTint` (fill and ink tokens)
// or the tile's ink; off, it is "raised" with an "ink" symbol. In the gel style it sits on
// a blue (on) or white (off) gel. The label is the tooltip and the accessible name.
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
    QColor discColour(ThemeName scheme) const;
    QColor symbolColour(ThemeName scheme) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QString symbol_;
    bool on_;
    double size_;
    std::optional<Tint> onTint_;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
};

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
