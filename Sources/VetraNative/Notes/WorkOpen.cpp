#include "VetraNative/Notes/WorkOpen.h"

#include "VetraCore/Notes/Markdown.h"

#include <QDesktopServices>
#include <QUrl>

namespace vetra::WorkOpen {

Opener& opener() {
    static Opener open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return open;
}

bool url(const QString& link) {
    const auto safe = Markdown::safeHref(link);
    if (!safe) return false;
    const QUrl parsed(*safe, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
    const Opener& open = opener();
    return open && open(parsed);
}

} // namespace vetra::WorkOpen
