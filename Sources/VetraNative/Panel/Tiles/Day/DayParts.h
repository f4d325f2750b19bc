#pragma once

#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace vetra {

// The day tiles' progress ring: a track and an arc for `progress` (0 to 1) drawn clockwise
// from twelve o'clock in the tile's ink, with a symbol in its centre.
class DayRing : public QWidget {
    Q_OBJECT
public:
    DayRing(double progress, const QString& symbol, const QString& ink, QWidget* parent = nullptr);
    void set(double progress, const QString& symbol, const QString& ink);
    double progress() const { return progress_; }
    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override { return {104, 104}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_;
    QString symbol_;
    QString ink_;
};

// A round play button that shows a stop word ("Pause", "Stop") while its clock runs.
class ClockPlayButton : public QAbstractButton {
    Q_OBJECT
public:
    ClockPlayButton(bool running, const QString& stopWord, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 44}; }
    bool running() const { return running_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool running_;
};

// A label whose ink is a theme token, resolved for the scheme of the tile it is drawn in
// (so it follows light and dark without being rebuilt).
class DayText : public QLabel {
    Q_OBJECT
public:
    DayText(const QString& text, const QString& token, QWidget* parent = nullptr) : QLabel(text, parent), token_(token) {}
    void setToken(const QString& token);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString token_;
};

// Takes a widget out of its tile at once and deletes it once the event in hand is over (it
// may be the control whose handler is running).
void retireDayWidget(QWidget* widget);

// A label in the skin's text or display face, coloured by a theme token.
QLabel* dayLabel(const QString& text, double size, double weight, const QString& token, QWidget* parent,
                 Theme::Face face = Theme::Face::text);
void setDayLabelInk(QLabel* label, const QString& token);

// Calls `tick` at the next moment a shown clock changes, as `wait` says (milliseconds from
// now, none for nothing moving), only while the owner is visible: one owned timer.
class DayTicking : public QObject {
    Q_OBJECT
public:
    DayTicking(QWidget* owner, std::function<std::optional<double>()> wait, std::function<void()> tick);
    void rearm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    std::function<std::optional<double>()> wait_;
    std::function<void()> tick_;
    QTimer timer_;
};

} // namespace vetra
