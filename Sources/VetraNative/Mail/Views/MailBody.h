#pragma once

#include "VetraCore/Mail/Dashboard.h"
#include "VetraCore/Mail/MailView.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vetra {

class KitTween;
class MailTile;

// The Mail tile's content, rebuilt from the tile whenever it changes: the triaged inbox (hero,
// urgency bar, six groups of rows with their proposed action), the invitation to connect
// Gmail, the notice that the mailbox is not answering, or the waiting state. A new layout
// comes in with the kit's swap; a group that opens and an outcome line that replaces an
// action come in with the kit's insertion.
class MailBody : public QWidget {
    Q_OBJECT
public:
    enum class Layout { inbox, notConnected, problem, waiting };

    explicit MailBody(MailTile& tile, QWidget* parent = nullptr);
    static Layout decide(const std::optional<MailView>& view, bool hasDashboard);
    Layout shown() const { return shown_; }
    void rebuild();
    // The dimmed sample behind the invitations: the fixed sample inbox of made-up people,
    // decoded once for the process, never real mail. Nothing when it does not decode.
    static const std::optional<MailView>& sampleInbox();
    // A mark on a row: its words, symbol, capsule and ink tokens, and help tip.
    struct Mark {
        QString text;
        std::optional<QString> symbol;
        QString bg, ink, tip;
        bool operator==(const Mark&) const = default;
    };
    // The marks of a card's row in the group `section`: its urgency where that is not the
    // group's own (none for someday and ignore), then where it was sorted when no model read it
    // (on this computer; by rules only while a model key is set, else the missing key says it).
    static QList<Mark> marks(const MailCard& card, bool needsKey, const QString& section);

private:
    QWidget* inbox(const MailView& view, const MailDashboard& board);
    QWidget* hero(const MailDashboard& board, QWidget* parent);
    // `view` is the inbox the section belongs to; a sample's section takes no clicks and
    // reads its prepared actions from `sample`.
    QWidget* section(const QString& key, const QString& label, const QList<MailCard>& cards, const MailView* view,
                     QWidget* parent, const MailView* sample = nullptr);
    QWidget* row(const MailCard& card, const std::optional<MailAction>& action, bool needsKey, const QString& key,
                 QWidget* parent);
    QWidget* keyRow(QWidget* parent);
    QWidget* failureLine(const QString& cardId, const QString& sentence, QWidget* parent);
    QWidget* sample();
    QWidget* notConnected(const MailView& view);
    QWidget* problem(const MailView& view);
    QWidget* waiting(const std::optional<MailView>& view);

    MailTile& tile_;
    QVBoxLayout* frame_;
    QWidget* content_ = nullptr;
    Layout shown_ = Layout::waiting;
    bool built_ = false;
    // What the last build showed, so that only what changed moves.
    QSet<QString> openWas_;
    QMap<QString, QString> doneWas_;
    // The id of each card's proposal as last built.
    QMap<QString, QString> actionsWas_;
    QList<int> countsWas_;
};

// The thin stacked bar of how much mail is urgent: now, today, this week and the rest. A
// change of the counts slides the segments with the panel animation.
class UrgencyBar : public QWidget {
    Q_OBJECT
public:
    UrgencyBar(int now, int today, int week, int rest, QWidget* parent = nullptr);
    // Starts from these counts and moves to its own.
    void moveFrom(const QList<int>& counts);
    // The segments' widths in a bar `width` wide (each at least 6; the overflow is clipped).
    static QList<double> widths(int now, int today, int week, int rest, double width);
    QSize sizeHint() const override { return {120, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<int> counts_;
    QList<int> from_;
    KitTween* move_ = nullptr;
};

} // namespace vetra
