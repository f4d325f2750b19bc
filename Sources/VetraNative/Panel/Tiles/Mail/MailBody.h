#pragma once

#include "VetraCore/Mail/Dashboard.h"
#include "VetraCore/Mail/MailView.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vetra {

class MailTile;

// The Mail tile's content, rebuilt from the tile whenever it changes: the triaged inbox (hero,
// urgency bar, six groups of rows with their proposed action), the invitation to connect
// Gmail, the notice that Gmail is not answering, or the waiting state.
class MailBody : public QWidget {
    Q_OBJECT
public:
    enum class Layout { inbox, notConnected, problem, waiting };

    explicit MailBody(MailTile& tile, QWidget* parent = nullptr);
    static Layout decide(const std::optional<MailView>& view, bool hasDashboard);
    Layout shown() const { return shown_; }
    void rebuild();

private:
    QWidget* inbox(const MailView& view, const MailDashboard& board);
    QWidget* hero(const MailDashboard& board);
    QWidget* section(const QString& key, const QString& label, const QList<MailCard>& cards, const MailView& view);
    QWidget* row(const MailCard& card, const std::optional<MailAction>& action, bool needsKey, const QString& key);
    QWidget* sample();
    QWidget* notConnected(const MailView& view);
    QWidget* problem(const MailView& view);
    QWidget* waiting(const std::optional<MailView>& view);

    MailTile& tile_;
    QVBoxLayout* frame_;
    QWidget* content_ = nullptr;
    Layout shown_ = Layout::waiting;
};

// The thin stacked bar of how much mail is urgent: now, today, this week and the rest.
class UrgencyBar : public QWidget {
    Q_OBJECT
public:
    UrgencyBar(int now, int today, int week, int rest, QWidget* parent = nullptr);
    // The segments' widths in a bar `width` wide (each at least 6; the overflow is clipped).
    static QList<double> widths(int now, int today, int week, int rest, double width);
    QSize sizeHint() const override { return {120, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int now_, today_, week_, rest_;
};

} // namespace vetra
