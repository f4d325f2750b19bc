#pragma once

#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace vetra {

class PindlePopover;
class PressStyle;
class RollingNumber;
class StatusText;

// The small views both mail tiles draw with.
namespace MailParts {
// A text of the mail tiles, in the theme's text face unless told, wrapping to `lines`. It
// takes its colour from the token when it paints, so a switch of theme reaches it.
StatusText* text(const QString& text, double size, double weight, const QString& token, QWidget* parent,
                 int lines = 1, Theme::Face face = Theme::Face::text);
// The hairline between two rows, starting under the text column (after a 30-point avatar).
QWidget* rule(QWidget* parent);
// Plays a view in with the kit's insertion (opacity and a scale from 0.9, a fade under reduce
// motion, nothing where the skin keeps still) when it is already on screen.
void enter(QWidget* view);
} // namespace MailParts

// The hero row both mail tiles carry: a big rolling count (muted at 0), two lines beside it,
// and a control at the end.
class MailHeroRow : public QWidget {
    Q_OBJECT
public:
    MailHeroRow(int count, const QString& title, const QString& sub, QWidget* trailing, QWidget* parent = nullptr);
    RollingNumber* number() const { return number_; }

private:
    RollingNumber* number_;
};

// A capsule mark: an optional symbol and a word on a tinted capsule, never cut short.
class MailChip : public QWidget {
    Q_OBJECT
public:
    MailChip(const QString& text, const std::optional<QString>& symbol, const QString& bg, const QString& ink,
             QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    std::optional<QString> symbol_;
    QString bg_, ink_;
};

// Three dots waving one after another while mail is read: each rises 2 points and
// brightens over 0.55 s and back, 0.14 s after the one before. Still where the skin keeps
// still or motion is reduced; the wave runs only while the dots are shown.
class WorkingDots : public QWidget {
    Q_OBJECT
public:
    explicit WorkingDots(const QString& token, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {15, 7}; }
    // Where dot `i` stands `t` seconds into the wave: 0 resting low and dim, 1 up and bright.
    static double rise(int i, double t);
    bool waving() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QString token_;
    QVariantAnimation* clock_;
};

// "Private mail stays on this computer": a click opens a card saying what reaches the model
// and what never leaves this computer.
class PrivacyNote : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString label = QStringLiteral("Private mail stays on this computer");
    explicit PrivacyNote(QWidget* parent = nullptr);
    PindlePopover* popover() const { return popover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PindlePopover* popover_;
    PressStyle* press_;
};

} // namespace vetra
