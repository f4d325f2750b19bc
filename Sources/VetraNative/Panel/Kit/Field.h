#pragma once

#include "VetraCore/Panel/TileGlyph.h"

#include <functional>
#include <optional>
#include <QWidget>

class QLineEdit;

namespace vetra {

// The tiles' one-line text input: a 34-point field with an optional leading symbol, on a
// "field" fill with a near shadow (or a translucent "surface" with a hairline when `glass`),
// and a 2-point ring in the tile's ink while focused. Return calls `onSubmit` and leaves the
// text and the focus alone; `focusChange` hears every focus change after the first show.
class PindleField : public QWidget {
    Q_OBJECT
public:
    PindleField(const QString& placeholder, const QString& icon = {}, std::function<void()> onSubmit = {},
                QWidget* parent = nullptr);
    QLineEdit* input() const { return input_; }
    std::function<void(bool)> focusChange;
    void setGlass(bool glass);
    bool focused() const { return focused_; }
    // How far the focus look has come (0 to 1).
    double focusShown() const;
    // The platform's bordered field (native control style) rather than the kit's.
    bool nativeForm() const { return native_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshForm();
    QLineEdit* input_;
    QString icon_;
    bool glass_ = false;
    bool focused_ = false;
    bool native_ = false;
    class KitTween* focus_ = nullptr;
};

// What a tile shows when it has nothing to list: the tile's glyph tilted (with the mascot's
// face at its corner when `mascot`), or the face alone outside a tile; the message; and an
// optional soft button.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString title;
        std::function<void()> run;
    };
    EmptyState(const QString& text, const QString& state, bool mascot, std::optional<Action> action,
               const TileGlyph& glyph, QWidget* parent = nullptr);
    // The picture's frame: 92 × 68 with the mascot, 68 × 68 without, 64 × 64 with no glyph.
    QSizeF artSize() const;

private:
    TileGlyph glyph_;
    bool mascot_;
};

// The mark on every made-up picture a tile draws ("Sample", a capsule in the tile's ink at
// its top trailing corner): the rows beside it are never the user's. It takes no clicks.
class SampleMark : public QWidget {
    Q_OBJECT
public:
    explicit SampleMark(QWidget* parent = nullptr);
    static inline const QString text = QStringLiteral("Sample");

protected:
    void paintEvent(QPaintEvent*) override;
};

// What a tile shows before it is set up: a dimmed sample of its content fading out towards
// the bottom under the sample mark (it takes no clicks, and assistive technology reads only
// the mark), then a title, an optional explanation and an optional compact primary button,
// disabled while busy. When height runs short the sample gives way, down to 48 points.
class PreviewEmpty : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString title;
        QString icon;
        bool busy = false;
        std::function<void()> run;
    };
    PreviewEmpty(const QString& title, const std::optional<QString>& text, std::optional<Action> action,
                 QWidget* sample, QWidget* parent = nullptr);
    QWidget* sampleArea() const { return area_; }

private:
    QWidget* area_;
};

} // namespace vetra
