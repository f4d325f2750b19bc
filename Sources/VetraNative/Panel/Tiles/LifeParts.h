#pragma once

#include "VetraCore/Panel/TileGlyph.h"
#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <optional>
#include <QLayout>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QBoxLayout;

namespace vetra {

// A note line led by a symbol, in one ink; the text wraps and the row grows.
class Footnote : public QWidget {
    Q_OBJECT
public:
    Footnote(const QString& symbol, const QString& text, const TokenStyle& ink, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_, text_;
    TokenStyle ink_;
};

// The round initials badge of a mail sender, coloured by the sender's key.
class MailAvatar : public QWidget {
    Q_OBJECT
public:
    MailAvatar(const QString& name, const QString& key, double size, QWidget* parent = nullptr);
    const QString& tint() const { return tint_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintFace(QPainter& p);
    QString initials_, tint_;
    double size_;
};

// The centred block a tile shows for an empty or special state: the mascot's face with an
// optional badge, a title, an optional line and an optional action button.
class TileMoment : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString title;
        QString icon;
        bool busy = false;
        std::function<void()> run;
    };
    TileMoment(const QString& title, const std::optional<QString>& text, const QString& state, const TileGlyph& badge,
               std::optional<Action> action, QWidget* parent = nullptr);
    QAbstractButton* button() const { return button_; }

private:
    QAbstractButton* button_ = nullptr;
};

// Puts `next` in the place of `current` in `frame` (at `index`, or at the end): the old face
// is hidden at once and deleted later, so it never shows under the new one.
void replaceFace(QBoxLayout* frame, QWidget*& current, QWidget* next, int stretch = 0, Qt::Alignment align = {},
                 int index = -1);

// Lets a list rebuilt in place keep where the user had scrolled it: the first tile scroll in
// `next` takes the offset of the first in `current` once it is laid out. Call it before
// `current` goes.
void keepScroll(QWidget* current, QWidget* next);

// Lets a row, slot or cell that is about to go leave where it stands with the kit's removal
// (fading while it shrinks to 0.9, only fading under reduce motion), or with the kit's swap
// (a fade, blurred where the skin blurs) when `swap`: a picture of `view` is laid over `host`
// in its place and plays out, then goes. Nothing where the skin keeps the panel still or
// either is off screen. Call it before the view itself is taken away.
void leaveInPlace(QWidget* view, QWidget* host, bool swap = false);

// How the named parts of a view rebuilt in place come and go: with the kit's insertion (a fade
// while it grows from 0.9, only a fade under reduce motion), its swap (a fade, blurred where the
// skin blurs), or a plain fade. None moves where the skin keeps the panel still.
enum class PartMotion { insertion, swap, fade };
// Carries a view rebuilt in place over to its new build. A part is named by its object name,
// led by `prefix`: a part `next` has and `current` lacked comes in, one `current` had and `next`
// lacks leaves where it stood over `host`. A name that holds what the part shows (its text)
// makes a change of it a cross-fade; a part still coming in goes on from where it was. Nothing on
// a first build (no `current`). Call it once `next` is built and before `current` goes.
void carryParts(QWidget* current, QWidget* next, QWidget* host, const QString& prefix, PartMotion motion);

// Sets items at their ideal sizes in lines, wrapping to the next line when the width
// runs out (300 points when none is offered).
class WrapRow : public QLayout {
public:
    explicit WrapRow(double spacing, QWidget* parent = nullptr);
    ~WrapRow() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    // The size for a width (none: 300 points).
    QSizeF sizeThatFits(std::optional<double> width) const;

private:
    double spacing_;
    QList<QLayoutItem*> items_;
};

} // namespace vetra
