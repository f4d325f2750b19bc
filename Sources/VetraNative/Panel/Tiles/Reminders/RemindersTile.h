#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Reminders/RemindersRules.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace vetra {

class RemindersService;

// The panel's "reminders" tile: the open to-dos of the desktop's task lists due today or
// overdue, ticked off here, and a quick add in the foot. Main thread only.
class RemindersTile : public QObject, public Tile {
    Q_OBJECT
public:
    explicit RemindersTile(RemindersService& service, QObject* parent = nullptr);
    static std::shared_ptr<Tile> make();

    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    QWidget* foot(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;

    RemindersService& service() const { return service_; }
    const QSet<QString>& ticked() const { return ticked_; }
    // Shows the row done at once; completes it in the store a moment later.
    void tick(const ReminderItem& item);
    // Parses the phrase and adds it; the outcome sentence goes to `said`.
    void add(const QString& phrase);
    const QString& said() const { return said_; }
    int settleMs = 600;

signals:
    void changed();

private:
    TileSpec spec_;
    RemindersService& service_;
    QSet<QString> ticked_;
    QString said_;
};

enum class RemindersBodyCase { reading, noAccess, clear, list };

class RemindersBody : public QWidget {
    Q_OBJECT
public:
    RemindersBody(RemindersTile& tile, QWidget* parent = nullptr);
    RemindersBodyCase shown() const { return case_; }
    QList<QWidget*> rows() const { return rows_; }
    void refresh();

private:
    RemindersTile& tile_;
    QVBoxLayout* frame_;
    QPointer<QWidget> content_;
    RemindersBodyCase case_ = RemindersBodyCase::reading;
    QList<QWidget*> rows_;
};

} // namespace vetra
