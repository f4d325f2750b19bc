#pragma once

#include "VetraCore/Notch/MascotMode.h"
#include "VetraCore/Support/ListenerList.h"
#include "VetraCore/Theme/Skin.h"
#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Platform/Appearance.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace vetra {

// Holds the user's look: the theme preference, the resolved theme, the colour style, the
// mascot look, the skin and the glass choice. Loads and saves them through closures the
// start-up installs, keeps Theme's mirrors in step, follows the desktop's colour scheme
// while the preference is "system", gives adopted windows the matching palette and
// cross-fades them over a snapshot when the theme or the style changes. Main thread only.
class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString styleKey READ styleKey NOTIFY styleKeyChanged)

public:
    static ThemeController& shared();
    // The scheme views paint in now.
    static ThemeName scheme() { return shared().current(); }
    explicit ThemeController(QObject* parent = nullptr);

    // Installed by the start-up before start(). Until then the loaders give the defaults
    // and the savers do nothing.
    std::function<ThemePref()> load = [] { return ThemePref::light; };
    std::function<void(ThemePref)> save = [](ThemePref) {};
    std::function<ThemeStyle()> loadStyle = [] { return ThemeStyle::colourful; };
    std::function<void(ThemeStyle)> saveStyle = [](ThemeStyle) {};
    std::function<MascotMode()> loadMascot = [] { return MascotMode::vetra; };
    std::function<void(MascotMode)> saveMascot = [](MascotMode) {};
    std::function<Skin()> loadSkin = [] { return Skin::og; };
    std::function<void(Skin)> saveSkin = [](Skin) {};
    std::function<bool()> loadGlass = [] { return false; };
    std::function<void(bool)> saveGlass = [](bool) {};
    // The app's own reduce-motion choice, asked when the desktop has no animation switch.
    std::function<bool()> reduceMotionSetting = [] { return false; };

    // The desktop's appearance (not owned). Without one the system preference reads light.
    void setAppearanceSource(AppearanceSource* source);
    AppearanceSource* appearanceSource() const { return source_; }

    void start();
    void choose(ThemePref pref);
    void chooseStyle(ThemeStyle style);
    // The mascot look of the setup pages: saves it, sets it and tells every listener.
    void chooseMascot(MascotMode mode);
    // Windows the app makes are handed over once each, when they are built.
    void adopt(QWidget* window);
    // Listeners are told the theme name after every change, in the order they were added.
    void addListener(std::function<void(ThemeName)> listener);

    ThemePref pref() const { return pref_; }
    ThemeName current() const { return current_; }
    ThemeStyle style() const { return style_; }
    MascotMode mascot() const { return mascot_; }
    Skin skin() const { return skin_; }
    bool liquidGlass() const { return liquidGlass_; }
    int transparencyEpoch() const { return transparencyEpoch_; }
    // "colourful|og|false|0": the identity of content that must be rebuilt on a change of look.
    QString styleKey() const;
    // The desktop's animation switch when it has one, else the app's own choice.
    bool reduceMotion() const;
    // Windows still alive among the adopted ones.
    QList<QWidget*> windows() const;
    bool watchingSystem() const { return bool(systemWatch_); }

    // Length of the snapshot fade.
    static constexpr int fadeMs = 180;
    // Object name of the snapshot laid over a window while it fades.
    static inline const QString snapshotName = QStringLiteral("theme");

signals:
    void prefChanged();
    void currentChanged();
    void styleChanged();
    void mascotChanged();
    void skinChanged();
    void liquidGlassChanged();
    void transparencyEpochChanged();
    void styleKeyChanged();

private:
    ThemeName resolved(ThemePref pref) const;
    void watchSystem();
    void apply(ThemeName name);
    void displayOptionsChanged();
    std::vector<QPointer<QWidget>> snapshots(bool reduceMotion);
    void fade(const std::vector<QPointer<QWidget>>& overlays);
    void notify();
    void setCurrent(ThemeName name);
    void setStyleValue(ThemeStyle style);

    ThemePref pref_ = ThemePref::light;
    ThemeName current_ = ThemeName::light;
    ThemeStyle style_ = ThemeStyle::colourful;
    MascotMode mascot_ = MascotMode::vetra;
    Skin skin_ = Skin::og;
    bool liquidGlass_ = false;
    int transparencyEpoch_ = 0;

    QPointer<AppearanceSource> source_;
    QMetaObject::Connection systemWatch_;
    QMetaObject::Connection transparencyWatch_;
    std::vector<QPointer<QWidget>> windows_;
    ListenerList<ThemeName> listeners_;
};

} // namespace vetra
