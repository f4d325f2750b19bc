#include "VetraNative/Calls/CallIcons.h"

#include "VetraNative/Theme/SymbolIcons.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QStandardPaths>

namespace vetra {

namespace {

constexpr double kIconSide = 64;
constexpr double kScale = 2;

// The Icon= entry of an app's desktop entry, looked up under each of its known ids.
QImage desktopIcon(const QString& appId) {
    QStringList ids{appId};
    for (const auto* table : {&Calls::apps(), &Calls::browsers()})
        for (const Calls::KnownApp& k : *table)
            if (k.app.bundleId == appId) ids << k.ids;
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& id : ids) {
        for (const QString& dir : dirs) {
            for (const QString& name : {id, id.toLower()}) {
                QFile f(dir + QLatin1Char('/') + name + QStringLiteral(".desktop"));
                if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
                while (!f.atEnd()) {
                    const QString line = QString::fromUtf8(f.readLine()).trimmed();
                    if (!line.startsWith(QLatin1String("Icon="))) continue;
                    const QString icon = line.mid(5);
                    const QIcon i = icon.startsWith(QLatin1Char('/')) ? QIcon(icon) : QIcon::fromTheme(icon);
                    if (!i.isNull()) return i.pixmap(QSize(128, 128)).toImage();
                }
            }
        }
    }
    const QIcon themed = QIcon::fromTheme(appId);
    return themed.isNull() ? QImage() : themed.pixmap(QSize(128, 128)).toImage();
}

// Found icons are kept for the run; a missing one is looked up again (the app may be installed later).
QImage cachedIcon(const QString& appId) {
    static QHash<QString, QImage> cache;
    const auto it = cache.constFind(appId);
    if (it != cache.constEnd()) return *it;
    const QImage image = CallIcons::appIcon()(appId);
    if (!image.isNull()) cache.insert(appId, image);
    return image;
}

// The bundled "phone.fill" symbol in white, 0.62 of a 16-point box, centred. It does not
// depend on the desktop's icon theme, which may have no phone at all.
QImage phoneSymbol() {
    const double box = 16;
    QImage out(QSize(static_cast<int>(box * kScale), static_cast<int>(box * kScale)),
               QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(kScale);
    const double side = box * 0.62;
    QPainter p(&out);
    SymbolIcons::paint(p, QRectF((box - side) / 2, (box - side) / 2, side, side),
                       QStringLiteral("phone.fill"), Qt::white);
    return out;
}

} // namespace

std::function<QImage(const QString&)>& CallIcons::appIcon() {
    static std::function<QImage(const QString&)> lookup = desktopIcon;
    return lookup;
}

std::shared_ptr<const QImage> CallIcons::forCall(const std::optional<CallState>& call) {
    const QImage app = call ? cachedIcon(call->app.bundleId) : QImage();
    QImage site;
    if (call && call->app.site && call->app.site->appBundle) site = cachedIcon(*call->app.site->appBundle);
    if (!site.isNull()) {
        QImage out(QSize(static_cast<int>(kIconSide * kScale), static_cast<int>(kIconSide * kScale)),
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        out.setDevicePixelRatio(kScale);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, kIconSide, kIconSide), site);
        if (!app.isNull()) {
            const double badge = kIconSide * 0.48;
            p.drawImage(QRectF(-2, kIconSide - badge + 2, badge, badge), app); // lower left corner
        }
        p.end();
        return std::make_shared<const QImage>(out);
    }
    if (!app.isNull()) return std::make_shared<const QImage>(app);
    return std::make_shared<const QImage>(phoneSymbol());
}

} // namespace vetra
