#pragma once

#include "VetraNative/Theme/Theme.h"

#include <QCheckBox>
#include <QWidget>
#include <functional>

namespace vetra {

class AquaProgress;

// Native controls inside the panel always draw in their active look when the skin uses
// the platform's own controls; otherwise nothing changes.
void activeControls(QWidget* content);

// Gives a platform control of the kit the palette of the current colour scheme and keeps
// it in step with later scheme and look changes, so it draws dark in the dark scheme even
// where the application's palette stays light. Does nothing unless the skin uses the
// platform's own controls.
void followScheme(QWidget* control);

// A meter bar in the skin's control family: the platform's progress bar (native), the
// aqua striped bar (gel), or a drawn track and fill (og, outline).
class KitMeter : public QWidget {
    Q_OBJECT
public:
    KitMeter(double fraction, const TokenStyle& ink, double height, QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return fraction_; }

    // The drawn fill: the bar's width × fraction below 1, else the whole width, never
    // narrower than the bar is tall; transparent at 0 or below.
    static double fillWidth(double fraction, double width, double height);
    static double fillOpacity(double fraction) { return fraction > 0 ? 1.0 : 0.0; }
    // The aqua bar is a little taller than the meter: max(height + 4, 10).
    static double gelHeight(double height) { return std::max(height + 4, 10.0); }
    // The aqua bar while the skin draws gel controls.
    AquaProgress* gel() const { return gel_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    double fraction_;
    TokenStyle ink_;
    double height_;
    AquaProgress* gel_ = nullptr;
};

// The platform's check box with no label. Its tick shows `done`; a click does not change
// it but calls `toggle`, so the owner decides the new state.
class NativeCheck : public QCheckBox {
    Q_OBJECT
public:
    NativeCheck(bool done, std::function<void()> toggle, QWidget* parent = nullptr);
    void setDone(bool done) { setChecked(done); }

protected:
    void nextCheckState() override;

private:
    std::function<void()> toggle_;
};

} // namespace vetra
