#pragma once

#include "VetraCore/Setup/SetupRows.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// Where the setup home stands: the page shown, the open row and the mascot's mood. Kept for
// the life of the setup window so that the home reopens on the page last shown.
class SetupNav : public QObject {
    Q_OBJECT
public:
    static const QStringList& pages();
    QString page() const { return page_; }
    std::optional<Setup::RowId> openRow() const { return openRow_; }
    QString mood() const { return mood_; }
    void setPage(const QString& page);
    // Shows a page: the sidebar, the page head and the page area follow.
    void show(const QString& page) { setPage(page); }
    void setOpenRow(std::optional<Setup::RowId> row);
    // "data" shows the report page, a page's name shows it, a group or row name shows its
    // group's page and opens the row; anything else changes nothing.
    void focus(const QString& text);

signals:
    void changed();

private:
    QString page_ = QStringLiteral("general");
    std::optional<Setup::RowId> openRow_;
    QString mood_ = QStringLiteral("idle");
};

} // namespace vetra
