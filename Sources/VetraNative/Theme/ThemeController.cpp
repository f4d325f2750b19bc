#include "VetraNative/Theme/ThemeController.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>

namespace vetra {

ThemeController& ThemeController::shared() {
    static ThemeController* controller = new ThemeController();
    return *controller;
}

ThemeController::ThemeController(QObject* parent) : QObject(parent) {}

void ThemeController::setAppearanceSource(AppearanceSource* source) {
    if (source_ == source) return;
    QObject::disconnect(systemWatch_);
    QObject::disconnect(transparencyWatch_);
    systemWatch_ = {};
    transparencyWatch_ = {};
    source_ = source;
}

void ThemeController::start() {
    if (source_) source_->start();
    if (const ThemePref pref = load(); pref != pref_) {
        pref_ = pref;
        emit prefChanged();
    }
    setStyleValue(loadStyle());
    Theme::setStyle(style_);
    mascot_ = loadMascot();
    if (const Skin skin = loadSkin(); skin != skin_) {
        skin_ = skin;
        emit skinChanged();
        emit styleKeyChanged();
    }
    Theme::setSkin(skin_);
    if (const bool glass = loadGlass(); glass != liquidGlass_) {
        liquidGlass_ = glass;
        emit liquidGlassChanged();
        emit styleKeyChanged();
    }
    Theme::setGlassChosen(liquidGlass_);
    if (source_) Theme::setAccent(source_->state().accent);
    setCurrent(resolved(pref_));
    watchSystem();
    if (source_ && !transparencyWatch_) {
        transparencyWatch_ = connect(source_, &AppearanceSource::displayOptionsChanged, this,
                                     &ThemeController::displayOptionsChanged, Qt::QueuedConnection);
    }
}

ThemeName ThemeController::resolved(ThemePref pref) const {
    const bool dark = pref == ThemePref::dark || (pref == ThemePref::system && source_ && source_->state().dark);
    return resolve(skin_, dark ? ThemeName::dark : ThemeName::light);
}

void ThemeController::choose(ThemePref pref) {
    if (pref != pref_) {
        pref_ = pref;
        emit prefChanged();
        save(pref);
    }
    watchSystem();
    apply(resolved(pref_));
}

void ThemeController::watchSystem() {
    if (pref_ == ThemePref::system) {
        if (systemWatch_ || !source_) return;
        QPointer<ThemeController> self(this);
        systemWatch_ = connect(
            source_, &AppearanceSource::schemeChanged, this,
            [self] {
                if (!self || self->pref_ != ThemePref::system) return;
                self->apply(self->resolved(self->pref_));
            },
            Qt::QueuedConnection);
    } else if (systemWatch_) {
        QObject::disconnect(systemWatch_);
        systemWatch_ = {};
    }
}

bool ThemeController::reduceMotion() const {
    if (source_) {
        if (const auto animations = source_->state().animations) return !*animations;
    }
    return reduceMotionSetting ? reduceMotionSetting() : false;
}

QList<QWidget*> ThemeController::windows() const {
    QList<QWidget*> out;
    for (const auto& w : windows_)
        if (w) out << w.data();
    return out;
}

void ThemeController::apply(ThemeName name) {
    if (name == current_) return;
    const bool still = reduceMotion();
    const auto overlays = snapshots(still);
    setCurrent(name);
    const QPalette palette = Theme::palette(current_);
    for (QWidget* w : windows()) {
        w->setPalette(palette);
        w->setProperty("vetraTheme", rawValue(current_));
        w->update();
    }
    notify();
    fade(overlays);
}

void ThemeController::chooseStyle(ThemeStyle style) {
    if (style == style_) return;
    saveStyle(style);
    const bool still = reduceMotion();
    const auto overlays = snapshots(still);
    setStyleValue(style);
    Theme::setStyle(style);
    const QPalette palette = Theme::palette(current_);
    for (QWidget* w : windows()) {
        // Drop the old palette first so every child resolves its colours anew.
        w->setPalette(QPalette());
        w->setPalette(palette);
        w->update();
    }
    notify();
    fade(overlays);
}

void ThemeController::chooseMascot(MascotMode mode) {
    saveMascot(mode);
    if (mode != mascot_) {
        mascot_ = mode;
        emit mascotChanged();
    }
    notify();
}

void ThemeController::adopt(QWidget* window) {
    if (!window) return;
    std::erase_if(windows_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
    windows_.emplace_back(window);
    window->setPalette(Theme::palette(current_));
    window->setProperty("vetraTheme", rawValue(current_));
}

void ThemeController::addListener(std::function<void(ThemeName)> listener) {
    // Told for the controller's life, as the views that listen live as long.
    if (listener) listeners_.add(std::move(listener)).detach();
}

QString ThemeController::styleKey() const {
    return rawValue(style_) + QLatin1Char('|') + rawValue(skin_) + QLatin1Char('|') +
           (liquidGlass_ ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|') +
           QString::number(transparencyEpoch_);
}

void ThemeController::displayOptionsChanged() {
    if (source_) Theme::setAccent(source_->state().accent);
    ++transparencyEpoch_;
    emit transparencyEpochChanged();
    emit styleKeyChanged();
    notify();
}

std::vector<QPointer<QWidget>> ThemeController::snapshots(bool reduceMotion) {
    std::vector<QPointer<QWidget>> overlays;
    if (reduceMotion) return overlays;
    for (QWidget* w : windows()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        const QPixmap picture = w->grab();
        if (picture.isNull()) continue;
        auto* overlay = new QLabel(w);
        overlay->setObjectName(snapshotName);
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay->setScaledContents(true);
        overlay->setPixmap(picture);
        overlay->setGeometry(w->rect());
        overlay->raise();
        overlay->show();
        overlays.emplace_back(overlay);
    }
    return overlays;
}

void ThemeController::fade(const std::vector<QPointer<QWidget>>& overlays) {
    for (const auto& overlay : overlays) {
        if (!overlay) continue;
        auto* effect = new QGraphicsOpacityEffect(overlay);
        effect->setOpacity(1);
        overlay->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity", overlay);
        animation->setObjectName(snapshotName);
        animation->setDuration(fadeMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        animation->setEasingCurve(QEasingCurve::Linear);
        QPointer<QWidget> target = overlay;
        connect(animation, &QPropertyAnimation::finished, overlay, [target] {
            if (target) target->deleteLater();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void ThemeController::notify() {
    listeners_.call(current_);
}

void ThemeController::setCurrent(ThemeName name) {
    Theme::setAppearance(name);
    if (name == current_) return;
    current_ = name;
    emit currentChanged();
}

void ThemeController::setStyleValue(ThemeStyle style) {
    if (style == style_) return;
    style_ = style;
    emit styleChanged();
    emit styleKeyChanged();
}

} // namespace vetra
