#pragma once

#include "VetraCore/Setup/SetupRows.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QScrollArea;
class QScrollBar;

#include <functional>

namespace vetra {

class Face;
class PressStyle;


// The pieces the setup screens share: the big setup button, tag and state pills, chips and
// the mascot face. Each reads the current skin and theme on every paint.
namespace SetupKit {

enum class ButtonKind { primary, secondary, ghost, danger };
enum class Tone { quiet, blue, pink, demo, green };

struct ToneLook {
    QString text;    // text token
    QString fill;    // capsule fill token; empty for none
    QString stroke;  // 1-point border token; empty for none
};
ToneLook toneLook(Tone tone);
// The state pill's words and tone for a row state; never the detail sentence.
QString stateWords(Setup::RowState state);
Tone stateTone(Setup::RowState state);
// The mascot face's state for a mood ("listening" looks focused, "working" and "excited" happy).
QString mascotState(const QString& mood);

// A button of the setup screens: the 42-point capsule at `big`, the control kit's button
// otherwise.
QAbstractButton* button(const QString& title, ButtonKind kind, bool big, std::function<void()> action,
                        QWidget* parent = nullptr);

// A see-through scroll area with a thin bar in `thumb`, inset `inset` points at each end.
void styleScroll(QScrollArea* scroll, const QColor& thumb, int inset);

// The thin see-through bar the kit's scrolling views share; only its sizes and strength vary.
struct ScrollBarLook {
    int width = 10;
    int endInset = 0;  // points kept clear at the top and bottom
    int sideInset = 2; // points kept clear at each side
    int alpha = 90;    // of the thumb colour
    int minHandle = 28;
};
void styleScrollBar(QScrollBar* bar, const QColor& thumb, const ScrollBarLook& look);

} // namespace SetupKit

// The big capsule button: "ink" with "surface" text for primary, "raised" with a near shadow
// for secondary, a hover-only "wash-1" for ghost, "tint-pink" for danger; blue and white gel
// on the gel skin.
class SetupBigButton : public QAbstractButton {
    Q_OBJECT
public:
    SetupBigButton(const QString& title, SetupKit::ButtonKind kind, std::function<void()> action,
                   QWidget* parent = nullptr);
    SetupKit::ButtonKind kind() const { return kind_; }
    bool hovered() const { return hover_; }
    QString fillToken() const;
    QString labelToken() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    SetupKit::ButtonKind kind_;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
};

class TagPill : public QWidget {
    Q_OBJECT
public:
    TagPill(const QString& text, SetupKit::Tone tone, QWidget* parent = nullptr);
    void set(const QString& text, SetupKit::Tone tone);
    const QString& text() const { return text_; }
    SetupKit::Tone tone() const { return tone_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    SetupKit::Tone tone_;
};

// A setup row's state as a tag pill.
class StatePill : public TagPill {
    Q_OBJECT
public:
    explicit StatePill(const Setup::RowStatus& status, QWidget* parent = nullptr);
    void setStatus(const Setup::RowStatus& status);
};

// A small capsule label: "tint-blue" with "ink-blue" text when on, "wash-1" with "ink" off.
// Given an action, the chip is pressed like a button: a click, or Space or Return while it
// has the keyboard.
class SetupChip : public QWidget {
    Q_OBJECT
public:
    SetupChip(const QString& text, bool on, QWidget* parent = nullptr);
    SetupChip(const QString& text, bool on, std::function<void()> action, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    bool on() const { return on_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString text_;
    bool on_;
    std::function<void()> action_;
};

// A one-point rule across its parent in the scheme's "hairline" colour.
class SetupHairline : public QWidget {
public:
    explicit SetupHairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The setup screens' mascot face for a mood, drawn from the "vetra-panel" sprite set.
class SetupMascot : public QWidget {
    Q_OBJECT
public:
    SetupMascot(const QString& mood, double size, QWidget* parent = nullptr);
    void setMood(const QString& mood);
    const QString& mood() const { return mood_; }
    QSize sizeHint() const override;
    // What it draws now at its present size, on a clear ground: a window cut to what it
    // draws takes its outline from the picture's alpha.
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString mood_;
    double size_;
    mutable QImage picture_;
};

} // namespace vetra
