#include "VetraNative/Shell/AppShortcuts.h"

#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Shell/HotKeys.h"

#include <QPointer>

namespace vetra {

namespace {

// Grants every key and holds nothing: what the rows would be if the desktop said yes.
class GrantAllRegistry : public HotKeyRegistry {
public:
    bool registerHotKey(const QString&, std::function<void()>) override { return true; }
    void unregisterHotKey(const QString&) override {}
};

} // namespace

AppShortcuts& AppShortcuts::shared() {
    static auto* instance = new AppShortcuts;
    return *instance;
}

AppShortcuts::AppShortcuts(std::shared_ptr<HotKeyRegistry> registry, std::shared_ptr<AppSettings> settings,
                           QObject* parent)
    : QObject(parent), registry_(std::move(registry)), settings_(std::move(settings)) {
    if (!settings_) settings_ = std::make_shared<AppSettings>();
}

AppShortcuts::~AppShortcuts() = default;

ShortcutConfig AppShortcuts::storedConfig() const { return Shortcuts::normalizeConfig(settings_->shortcuts()); }

void AppShortcuts::publish(const QList<ShortcutView>& rows) {
    if (rows == views_) return;
    views_ = rows;
    emit viewsChanged();
}

void AppShortcuts::start(std::function<void(ShortcutId)> run) {
    run_ = std::move(run);
    if (controller_ || Env::offscreen() || Env::headless()) return;
    if (!registry_) registry_ = HotKeys::sharedPointer();
    QPointer<AppShortcuts> self(this);
    controller_ = std::make_unique<ShortcutController>(
        registry_,
        [self](ShortcutId id) {
            if (self && self->run_) self->run_(id);
        },
        storedConfig());
    publish(controller_->apply(storedConfig()));
    if (Env::log()) {
        QStringList parts;
        for (const ShortcutView& row : std::as_const(views_)) parts << rawValue(row.id) + u'=' + rawValue(row.state);
        vlog(QStringLiteral("shortcuts: ") + parts.join(u' '));
    }
}

QList<ShortcutView> AppShortcuts::shown() const {
    if (!views_.isEmpty()) return views_;
    return preview(storedConfig());
}

void AppShortcuts::set(ShortcutId id, const QString& accelerator) {
    const ShortcutConfig config = Shortcuts::setting(storedConfig(), id, accelerator);
    settings_->setShortcuts(Shortcuts::configJSON(config));
    publish(controller_ ? controller_->apply(config) : preview(config));
}

void AppShortcuts::suspend() {
    if (!controller_) return;
    controller_->suspend();
    publish(controller_->views());
}

void AppShortcuts::resume() {
    if (!controller_) return;
    publish(controller_->resume());
}

std::optional<MenuKey> AppShortcuts::menuKey(const QString& rawId) const {
    const auto id = parseShortcutId(rawId);
    if (!id || !controller_) return std::nullopt;
    const QString accelerator = controller_->menuAccelerator(*id);
    if (accelerator.isEmpty()) return std::nullopt;
    const auto parts = Shortcuts::partsOf(accelerator);
    MenuKey key;
    if (parts.key == QLatin1String("Space")) key.key = QStringLiteral(" ");
    else if (parts.key.size() == 1) key.key = parts.key.toLower();
    else return std::nullopt;
    if (parts.mods.contains(QStringLiteral("Control"))) key.modifiers |= Qt::ControlModifier;
    if (parts.mods.contains(QStringLiteral("Alt"))) key.modifiers |= Qt::AltModifier;
    if (parts.mods.contains(QStringLiteral("Shift"))) key.modifiers |= Qt::ShiftModifier;
    if (parts.mods.contains(QStringLiteral("Command"))) key.modifiers |= Qt::MetaModifier;
    return key;
}

QList<ShortcutView> AppShortcuts::preview(const ShortcutConfig& config) {
    ShortcutController controller(std::make_shared<GrantAllRegistry>(), [](ShortcutId) {}, config);
    return controller.apply(config);
}

std::optional<QString> AppShortcuts::readableKey(ShortcutId id) const {
    for (const ShortcutView& view : shown())
        if (view.id == id && view.state == ShortcutState::on && !view.accelerator.isEmpty())
            return QString(view.accelerator)
                .replace(QStringLiteral("Control"), QStringLiteral("Ctrl"))
                .replace(QStringLiteral("Command"), QStringLiteral("Super"));
    return std::nullopt;
}

} // namespace vetra
