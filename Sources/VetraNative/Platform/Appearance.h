#pragma once

#include <QColor>
#include <QObject>
#include <optional>

namespace vetra {

// What the desktop says about its look: dark or light, its accent colour and whether it
// wants animations. Unknown parts are absent.
struct AppearanceState {
    bool dark = false;
    std::optional<QColor> accent;
    // The desktop's animation switch, when it has one (false means reduce motion).
    std::optional<bool> animations;

    bool operator==(const AppearanceState&) const = default;
};

// The one place the desktop's appearance settings are read. The Linux form reads the XDG
// desktop portal; tests use FakeAppearance.
class AppearanceSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppearanceState state() const = 0;
    // Begins reading the desktop (the theme controller calls it when it starts); a
    // source that is already reading ignores it.
    virtual void start() {}

signals:
    // The colour scheme changed.
    void schemeChanged();
    // The accent colour or the animation switch changed.
    void displayOptionsChanged();
};

// A hand-driven source for tests and for runs without a desktop.
class FakeAppearance : public AppearanceSource {
    Q_OBJECT
public:
    using AppearanceSource::AppearanceSource;
    AppearanceState state() const override { return state_; }
    void start() override { ++starts; }
    void setDark(bool dark);
    void setAccent(std::optional<QColor> accent);
    void setAnimations(std::optional<bool> animations);

    int starts = 0;

private:
    AppearanceState state_;
};

} // namespace vetra
