#pragma once

#include "VetraCore/Shelf/ClipHistory.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The state of the clipboard picker: the typed query, the selection, the visible window of
// nine rows and the entry flashed as copied. Main thread only.
class ClipPickerModel {
public:
    static constexpr int rows = 9;
    // The display name of the program an entry was copied from, or nothing.
    using AppName = std::function<std::optional<QString>(const std::optional<QString>& app)>;

    ClipPickerModel(const ClipHistory& history, AppName appName);

    QString query;
    int selected = 0;
    int top = 0;
    std::optional<QString> copied;
    bool shown = false;

    QList<ClipEntry> entries() const;
    QList<ClipEntry> window() const;
    std::optional<ClipEntry> current() const;
    // The entry shown as row n (1 to 9) of the window.
    std::optional<ClipEntry> row(int n) const;
    void move(int delta);
    void select(const QString& id);
    void setQuery(const QString& text);
    void reset();

private:
    const ClipHistory& history_;
    AppName appName_;
};

} // namespace vetra
