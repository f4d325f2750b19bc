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
// overdue, ticked off here, opened in the task app with a double click, and a quick add in
// the foot. It keeps only the text being typed and the ticks still settling. Main thread only.
class RemindersTile : public QObject, public Tile {
    Q_OBJECT
public:
    explicit RemindersTile(RemindersService& service, QObject* parent = nullptr);
    static std::shared_ptr<Tile> make(RemindersService& service);

    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    // The quick add, hidden while the task lists cannot be written.
    QWidget* foot(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;

    RemindersService& service() const { return service_; }
    const QSet<QString>& ticked() const { return ticked_; }
    const QString& draft() const { return draft_; }
    void setDraft(const QString& text);
    // Shows the row done at once; completes it in the store a moment later. A refusal is
    // told in a toast and the row turns back.
    void tick(const ReminderItem& item, TileContext& ctx);
    // Adds the typed phrase to the default list; the service's sentence is the toast, or when
    // the add failed the foot's status under the field, which keeps the typed phrase.
    void add(TileContext& ctx);
    // Why the last add failed, until the phrase is changed or added.
    const std::optional<QString>& addProblem() const { return addProblem_; }
    // Asks the store again (the access sample's button).
    void connectStore(TileContext& ctx);
    // Opens a reminder in the desktop's task app; a sentence when nothing opened.
    void open(const QString& id, TileContext& ctx);
    int settleMs = 450;

signals:
    void changed();
    void draftChanged();

private:
    TileSpec spec_;
    RemindersService& service_;
    QSet<QString> ticked_;
    QString draft_;
    std::optional<QString> addProblem_;
};

enum class RemindersBodyCase { reading, noAccess, clear, list };

class RemindersBody : public QWidget {
    Q_OBJECT
public:
    RemindersBody(RemindersTile& tile, TileContext& ctx, QWidget* parent = nullptr);
    RemindersBodyCase shown() const { return case_; }
    // The rows of the list, in order.
    QList<QWidget*> rows() const;
    void refresh();

private:
    void swapIn(QWidget* content);
    RemindersTile& tile_;
    QPointer<TileContext> ctx_;
    QVBoxLayout* frame_;
    QPointer<QWidget> content_;
    RemindersBodyCase case_ = RemindersBodyCase::reading;
    bool built_ = false;
    class RemindersList* list_ = nullptr;
};

} // namespace vetra
