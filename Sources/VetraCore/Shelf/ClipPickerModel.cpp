#include "VetraCore/Shelf/ClipPickerModel.h"

#include <QFileInfo>

namespace vetra {

namespace {

QString pickerTrimmed(const QString& text) {
    qsizetype a = 0, b = text.size();
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return text.mid(a, b - a);
}

} // namespace

ClipPickerModel::ClipPickerModel(const ClipHistory& history, AppName appName)
    : history_(history), appName_(std::move(appName)) {}

QList<ClipEntry> ClipPickerModel::entries() const {
    const QString q = pickerTrimmed(query);
    if (q.isEmpty()) return history_.entries();
    QList<ClipEntry> out;
    for (const ClipEntry& e : history_.entries()) {
        bool hit = (e.text ? *e.text : e.label()).contains(q, Qt::CaseInsensitive);
        for (int i = 0; !hit && i < e.files.size(); ++i)
            hit = QFileInfo(e.files[i].path()).fileName().contains(q, Qt::CaseInsensitive);
        if (!hit && appName_) {
            if (auto name = appName_(e.app)) hit = name->contains(q, Qt::CaseInsensitive);
        }
        if (hit) out << e;
    }
    return out;
}

QList<ClipEntry> ClipPickerModel::window() const {
    const QList<ClipEntry> all = entries();
    const int count = int(all.size());
    if (count == 0) return {};
    const int c = qMin(top, qMax(count - 1, 0));
    return all.mid(c, qMin(c + rows, count) - c);
}

std::optional<ClipEntry> ClipPickerModel::current() const {
    const QList<ClipEntry> all = entries();
    if (selected >= 0 && selected < all.size()) return all[selected];
    return std::nullopt;
}

std::optional<ClipEntry> ClipPickerModel::row(int n) const {
    const QList<ClipEntry> all = entries();
    const int i = top + n - 1;
    if (n < 1 || n > rows || i < 0 || i >= all.size()) return std::nullopt;
    return all[i];
}

void ClipPickerModel::move(int delta) {
    const int count = int(entries().size());
    if (count == 0) return;
    const int next = qBound(0, selected + delta, count - 1);
    selected = next;
    if (next < top) top = next;
    if (next >= top + rows) top = next - (rows - 1);
}

void ClipPickerModel::select(const QString& id) {
    const QList<ClipEntry> all = entries();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].id != id) continue;
        selected = i;
        return;
    }
}

void ClipPickerModel::setQuery(const QString& text) {
    query = text;
    selected = 0;
    top = 0;
}

void ClipPickerModel::reset() {
    query.clear();
    selected = 0;
    top = 0;
    copied.reset();
    shown = false;
}

} // namespace vetra
