#pragma once

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"

#include <array>
#include <functional>
#include <QAbstractButton>
#include <QFont>
#include <QWidget>

namespace vetra {

class KitTween;
class NativeSegments;
class PressStyle;

// The round 28-point button of the control bar. With `down` set it is a press-and-hold
// button (the microphone): `down` runs once when a press begins and `up` once when it
// ends, and a click does nothing else; otherwise a click runs `action`. A hold also ends
// when the button is hidden or destroyed mid-press (the bar rebuilt, the panel closed), so
// `up` always follows `down`.
class RoundButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Tint { rest, on, live };
    static constexpr int side = 28;

    RoundButton(PanelIcon::Kind icon, const QString& label, Tint tint, std::function<void()> action,
                std::function<void()> down = {}, std::function<void()> up = {}, QWidget* parent = nullptr);
    ~RoundButton() override;

    void setIcon(PanelIcon::Kind icon);
    void setLabel(const QString& label);
    void setTint(Tint tint);
    PanelIcon::Kind iconKind() const { return icon_; }
    Tint tint() const { return tint_; }
    bool held() const { return held_; }
    // How far the hover look has come (0 at rest, 1 hovered).
    double hoverShown() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool event(QEvent* e) override;

    // The ink and disc colours of a tint in the current skin (the gel family draws the
    // glyph of on and live in "ink").
    static QColor inkColour(Tint tint, ThemeName scheme);
    static QColor discColour(Tint tint, ThemeName scheme);

private:
    // The disc and its glyph, as its paint event and its shadow's effect draw them.
    void paintFace(QPainter& p);
    // Ends a hold that is under way: `up` once.
    void letGo();

    PanelIcon::Kind icon_;
    Tint tint_;
    Tint fromTint_;
    std::function<void()> down_, up_;
    bool held_ = false;
    bool hover_ = false;
    PressStyle* press_ = nullptr;
    KitTween* hoverTween_ = nullptr;
    KitTween* tintTween_ = nullptr;
};

// The segmented switch between the panel's screens, with need badges. `compact` levels
// replace labels by icons: 1 the bots label, 2 also agents, 3 also workspace. The toggle
// only calls `pick`; the caller passes the new screen back.
class ScreenToggle : public QWidget {
    Q_OBJECT
public:
    ScreenToggle(std::function<void(PanelScreen)> pick, QWidget* parent = nullptr);

    void setState(PanelScreen screen, const QList<PanelScreen>& shown, int agentsNeed, int botsNeed, int compact);
    PanelScreen screen() const { return screen_; }
    int compact() const { return compact_; }
    // Where each shown segment sits, in the toggle's coordinates.
    QList<QRectF> segmentRects() const;
    // What assistive technology reads for a segment.
    static QString accessibleLabel(PanelScreen screen, int badge);
    static QString title(PanelScreen screen);

    // One line of text at the font's size, with the kit's kerning for that size.
    static double textWidth(const QString& text, const QFont& font);
    // The compaction level for one side of the bar `room` points wide.
    static int compactLevel(double room, const BarHooks& hooks, const QList<PanelScreen>& shown);

    QSize sizeHint() const override;
    // The highlight as it shows now (empty when no shown screen is current).
    QRectF highlightShown() const;
    // How far a screen's badge has come in (0 absent, 1 shown).
    double badgePresence(PanelScreen screen) const;
    // The platform's picker standing in for the drawn toggle in the native control style.
    NativeSegments* native() const { return native_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;

private:
    struct Segment {
        PanelScreen screen;
        bool compact;
        int badge;
        QRectF rect;
    };
    QList<Segment> layoutSegments() const;
    int badgeOf(PanelScreen s) const;
    void refreshNative();
    void fit();

    std::function<void(PanelScreen)> pick_;
    PanelScreen screen_ = PanelScreen::workspace;
    QList<PanelScreen> shown_;
    int agentsNeed_ = 0, botsNeed_ = 0, compact_ = 0;
    int hover_ = -1;
    bool stated_ = false;
    // The highlight's place as a fractional index into `shown_` (−1: none).
    KitTween* place_ = nullptr;
    std::array<KitTween*, 3> hoverTweens_{};
    std::array<KitTween*, 3> badgeTweens_{};
    // The count a badge shows, kept while it fades out.
    std::array<int, 3> badgeShown_{};
    NativeSegments* native_ = nullptr;
};

} // namespace vetra
