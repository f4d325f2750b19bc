#pragma once

#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Panel/Kit/Choice.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QVariantAnimation;

namespace vetra {

class ShellRequests;
class ThemeController;

// The input controls of the setup screens. Each reads the current skin when it draws (or,
// where the skin changes which parts it is made of, rebuilds itself when the skin changes),
// so a change of skin shows at once.

// A choice among a few options. On the gel controls a row of aqua radio buttons; on the
// native controls the kit's segmented pills; on og and outline the same pills over a
// "wash-1" capsule. `pick` hears every click, also on the option already chosen; the caller
// owns the choice and passes it back through `setChosen`.
class SetupSeg : public QWidget {
    Q_OBJECT
public:
    enum class Form { radios, pills, pillsOnWash };

    SetupSeg(QList<SegmentOption> options, const QString& chosen, bool compact,
             std::function<void(const QString&)> pick, QWidget* parent = nullptr);
    void setChosen(const QString& chosen);
    const QString& chosen() const { return chosen_; }
    Form form() const { return form_; }
    SegmentedPills* pills() const { return pills_; }
    // The radio buttons of the gel form, in option order (empty in the other forms).
    QList<QAbstractButton*> radios() const { return radios_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    QList<SegmentOption> options_;
    QString chosen_;
    bool compact_;
    std::function<void(const QString&)> pick_;
    Form form_ = Form::pills;
    SegmentedPills* pills_ = nullptr;
    QList<QAbstractButton*> radios_;
};

// Light, Dark or System for the theme controller; a pick also plays the theme preview on
// the notch when one is there, asked through `shell`.
class AppearanceSeg : public SetupSeg {
    Q_OBJECT
public:
    AppearanceSeg(ThemeController& theme, ShellRequests* shell, bool compact, QWidget* parent = nullptr);
};

// Colourful or Black & white for the theme controller; a pick also plays the mono preview
// on the notch when one is there, asked through `shell`.
class StyleSeg : public SetupSeg {
    Q_OBJECT
public:
    StyleSeg(ThemeController& theme, ShellRequests* shell, bool compact, QWidget* parent = nullptr);
};

// A one-line text entry on a "field" capsule with a near shadow and a "focus" ring that fades
// in while it has the keyboard. A secret field hides what is typed and has no way to show it.
// Return calls `onSubmit`.
class SetupField : public QWidget {
    Q_OBJECT
public:
    SetupField(const QString& placeholder, bool secret, std::function<void()> onSubmit = {},
               QWidget* parent = nullptr);
    QLineEdit* input() const { return input_; }
    bool focused() const { return focused_; }
    // How far the focus ring has faded in (0 to 1).
    double ringShown() const { return ring_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    QLineEdit* input_;
    std::function<void()> onSubmit_;
    bool focused_ = false;
    double ring_ = 0;
    QVariantAnimation* fade_;
};

// A drop-down choice over value and label pairs: the platform's pop-up on the native
// controls, otherwise a field-look face with the current label and a chevron that opens a
// menu. Choosing calls `setValue`; a value that matches no option is shown as the first
// option and left as it is.
class SetupSelect : public QWidget {
    Q_OBJECT
public:
    SetupSelect(QList<SegmentOption> options, const QString& value, std::function<void(const QString&)> setValue,
                QWidget* parent = nullptr);
    void setValue(const QString& value);
    const QString& value() const { return value_; }
    const QList<SegmentOption>& options() const { return options_; }
    // The label the face shows for `value`.
    static QString labelFor(const QList<SegmentOption>& options, const QString& value);
    // The platform's pop-up, on the native controls only.
    QComboBox* native() const { return native_; }
    // Chooses an option as the menu or pop-up does.
    void choose(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void rebuild();
    QList<SegmentOption> options_;
    QString value_;
    std::function<void(const QString&)> setValue_;
    QComboBox* native_ = nullptr;
};

// The setup screens' labelled on/off switch: the kit's toggle.
class SetupSwitch : public PindleToggle {
    Q_OBJECT
public:
    using PindleToggle::PindleToggle;
};

} // namespace vetra
