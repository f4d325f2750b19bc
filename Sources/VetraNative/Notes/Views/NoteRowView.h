#pragma once

#include "VetraCore/Notes/NotesModel.h"
#include "VetraNative/Panel/Kit/Motion.h"

#include <QAbstractButton>

#include <functional>

namespace vetra {

class KitTween;
class PressStyle;

// One entry of the Notes tile's list: a draft or a vault note as a small card with a badge
// (pin, voice or kind), the title, the time and one line of text. A button: a click runs the
// action. A soft fill while the pointer is over it, a ring in the tile's ink while it carries
// the list's focus mark. Keeps only its own hover flag; the time words are computed at every
// paint.
class NoteRowView : public QAbstractButton {
    Q_OBJECT
public:
    NoteRowView(const NoteRow& row, bool focused, std::function<void()> action, QWidget* parent = nullptr);

    const NoteRow& row() const { return row_; }
    void setRow(const NoteRow& row);
    bool focusedMark() const { return focused_; }
    void setFocusedMark(bool focused);
    bool hovered() const { return hover_; }
    // Comes in with the tile's motion rule (a fade with a scale from 0.9, a fade, or at once).
    void enter();

    // What each line shows.
    static QString textLine(const NoteRow& row);
    static QString accessibleLabel(const NoteRow& row, double now);
    struct Badge {
        QString symbol, ink, fill; // an empty ink means the tile's ink
        bool operator==(const Badge&) const = default;
    };
    static Badge badge(const NoteRow& row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    NoteRow row_;
    bool focused_;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
    KitTween* hoverTween_ = nullptr;
    KitTween* ringTween_ = nullptr;
    KitTween* presence_ = nullptr;
};

// The Notes tile's motion rule: a movement with a preferred curve, or the insertion
// transition, for the current skin and reduce-motion setting.
namespace NotesMotion {
const MotionCurve& curve(const MotionCurve& preferred);
enum class Transition { scaleFade, fade, none };
Transition transition();
} // namespace NotesMotion

} // namespace vetra
