#include "VetraNative/Setup/SetupNav.h"

#include "VetraCore/Setup/SetupPages.h"
#include "VetraCore/Setup/SetupRules.h"

namespace vetra {

const QStringList& SetupNav::pages() {
    static const QStringList names = [] {
        QStringList out;
        for (Setup::Page page : Setup::allPages()) out << Setup::rawValue(page);
        return out;
    }();
    return names;
}

void SetupNav::setPage(const QString& page) {
    if (page == page_) return;
    page_ = page;
    emit changed();
}

void SetupNav::setOpenRow(std::optional<Setup::RowId> row) {
    if (row == openRow_) return;
    openRow_ = row;
    emit changed();
}

void SetupNav::focus(const QString& text) {
    const Setup::FocusTarget target = Setup::focusTarget(text);
    if (!target.page) return;
    setPage(Setup::rawValue(*target.page));
    // A focus naming only a page or a group leaves the open row as it was.
    if (target.row) setOpenRow(target.row);
}

} // namespace vetra
