#pragma once

#include "VetraCore/Notch/FirstRun.h"
#include "VetraNative/Notch/NotchCards.h"

#include <array>
#include <functional>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QVariantAnimation;

namespace vetra {

class KitTween;

// One stop of the notch tour.
struct TourStep {
    QString symbol;
    QString title;
    QString body;
    static const std::array<TourStep, 4>& all();
    // The step's row; steps past the last show the last.
    static const TourStep& at(int step);
};

// The small rounded peak over the card that points up at the notch.
QPainterPath caretPath(const QRectF& rect);

// What the card window shows: the card of the model's kind (a tour step, the release notes
// or the update question) hanging from a caret `model.top` below the window's top edge,
// grown in and faded in while `model.shown`. Colours, fonts and the corner radius come from
// the theme on every change of the look. The buttons call back through `Actions`.
class NotchCardView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> next;
        std::function<void(bool openSetup)> finish;
        std::function<void(UpdateChoice)> choose; // the update question's answer
    };

    static constexpr double cardWidth = 340; // the content's width
    static constexpr double padding = 18;
    static constexpr QSizeF caretSize{18, 8};

    NotchCardView(NotchCardModel& model, Actions actions, const QString& ink = QStringLiteral("ink-violet"),
                  QWidget* parent = nullptr);
    ~NotchCardView() override;

    // The card's rounded box in view coordinates (no caret); empty with no card.
    QRectF cardRect() const;
    // Where the view draws anything and takes clicks now: the caret and the card, with
    // `margin` around the card for its shadow; while the card grows in or fades out, the
    // smaller card it draws then (nothing while it is wholly out).
    QRegion outline(double margin) const;
    // Told when the outline moves or changes size.
    std::function<void()> onOutlineChanged;

    // The app's version text for the release-notes card without notes.
    static QString appVersion();

    // The tour's step row while it swaps from one step to the next: 0 as the swap starts,
    // 1 when it is done; none while no swap runs.
    std::optional<double> stepSwap() const;
    // The widths of the four step dots as drawn now.
    QList<double> dotWidths() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // How large the card's picture is drawn while it grows in or out (1 at rest).
    double pictureScale() const;
    void rebuild();
    void relayout();
    void shownChanged();
    void followTop();
    QWidget* tour(int step);
    QWidget* tourHead(int step);
    QWidget* tourButtons(int step);
    // The tour moves to another step on the card on screen: the step row swaps with the kit's
    // swap, the dots move with the step motion, the buttons change at once.
    void swapStep(int step);
    void endStepSwap();
    QWidget* whatsNew(const QList<WhatsNew>& notes);
    QWidget* updates();
    QWidget* lead(const QString& symbol, const QString& ink, const QString& tone);

    NotchCardModel& model_;
    Actions actions_;
    QString ink_;
    QPointer<QWidget> body_;
    std::optional<NotchCardModel::Card> built_;
    bool shown_ = false;
    double progress_ = 0; // 0 hidden, 1 shown
    QPixmap snapshot_;    // what grows and fades while the card moves in or out
    QVariantAnimation* motion_ = nullptr;
    double top_ = 52;                   // the caret's top as drawn, gliding to the model's
    QVariantAnimation* glide_ = nullptr;
    // The tour card's parts that change from step to step.
    QPointer<QWidget> head_;
    QPointer<QWidget> buttons_;
    QPointer<QWidget> dots_;
    QPointer<QWidget> swapShot_; // the outgoing and incoming rows while they swap
    KitTween* swap_ = nullptr;
};

} // namespace vetra
