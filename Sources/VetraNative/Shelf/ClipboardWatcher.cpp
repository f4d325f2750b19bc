#include "VetraNative/Shelf/ClipboardWatcher.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/Clipboard.h"

namespace vetra {

ClipboardWatcher::ClipboardWatcher(Deps deps) : deps_(std::move(deps)) {
    if (auto stored = deps_.store->value(key()))
        if (auto on = stored->boolValue()) enabled_ = *on;
}

void ClipboardWatcher::start() {
    if (started_) return;
    started_ = true;
    changes_ = deps_.clipboard->onChange([this] { changed(); });
}

void ClipboardWatcher::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    deps_.store->write(JSONObject{{key(), JSONValue(on)}});
    if (!on) deps_.history->clear();
    listeners_.call();
}

void ClipboardWatcher::changed() {
    if (!enabled_) return;
    // Copies made while the screens are off or locked are dropped, never read later.
    if (deps_.screensOn && !deps_.screensOn()) return;
    // Our own write (a pick or a paste) was recorded by put().
    if (deps_.clipboard->ours()) return;
    ClipboardContent content = deps_.clipboard->read(true);
    // The owner of the last copy exited: the server reports an empty clipboard.
    if (content.empty()) return;
    if (ClipRules::secret(content.types, content.passwordHint)) return;
    const std::optional<QString> app = deps_.frontApp ? deps_.frontApp() : std::nullopt;
    const bool recorded = deps_.history->record(content.text, content.files, content.png, content.types, app);
    if (!recorded || !content.files.isEmpty() || !onYouTube) return;
    const ClipEntry& newest = deps_.history->entries().first();
    if (!newest.text) return;
    if (auto link = YouTubeLink::parse(*newest.text)) onYouTube(*link);
}

void ClipboardWatcher::put(const ClipEntry& entry) {
    deps_.clipboard->write(entry);
    deps_.history->record(entry.text, entry.files, entry.image, {}, entry.app);
}

} // namespace vetra
