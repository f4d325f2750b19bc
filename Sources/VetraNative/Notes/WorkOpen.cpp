#include "VetraNative/Notes/WorkOpen.h"

#include "VetraCore/Notes/Markdown.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <QUrl>

namespace vetra::WorkOpen {

Opener& opener() {
    // The desktop's own opener tells when no app takes the scheme (an obsidian:// link on a
    // computer without Obsidian), which the note then says.
    static Opener open = [](const QUrl& url) {
        return !UrlOpener::desktop().open(url.toString(QUrl::FullyEncoded), {url.scheme().toLower()});
    };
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
