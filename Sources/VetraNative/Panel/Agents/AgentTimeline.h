#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <functional>
#include <QFont>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class PindleButton;

// Wrapped text in a token's colour, at most `maxLines` lines (0: all of them), the last
// one ending in "…" when cut. Its height follows its width.
class Paragraph : public QWidget {
    Q_OBJECT
public:
    Paragraph(const QString& text, const QFont& font, const QString& token, double lineGap = 0,
              QWidget* parent = nullptr);
    void setText(const QString& text);
    void setMaxLines(int lines);
    const QString& text() const { return text_; }
    int maxLines() const { return maxLines_; }
    QStringList lines(double width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(40, heightForWidth(40)); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    QString token_;
    double lineGap_;
    int maxLines_ = 0;
};

// A paragraph folded to `limit` lines when it is long, with "Show more" / "Show less".
class Prose : public QWidget {
    Q_OBJECT
public:
    Prose(const QString& text, int limit, QWidget* parent = nullptr);
    void setText(const QString& text);
    bool open() const { return open_; }
    bool isLong() const;
    Paragraph* paragraph() const { return paragraph_; }
    PindleButton* toggle() const { return toggle_; }

private:
    void apply();
    QString text_;
    int limit_;
    bool open_ = false;
    Paragraph* paragraph_;
    PindleButton* toggle_;
};

// A session's recent steps, newest first: typed prompts, tool runs and the agent's words,
// each a row with a node on a vertical rule and its age.
class AgentTimeline : public QWidget {
    Q_OBJECT
public:
    AgentTimeline(const LiveSession& session, std::function<double()> now, QWidget* parent = nullptr);
    void setSession(const LiveSession& session);
    int rowCount() const { return int(rows_.size()); }
    QList<LiveTailItem> items() const { return items_; }

private:
    void rebuild();
    LiveSession session_;
    std::function<double()> now_;
    QList<LiveTailItem> items_;
    QVBoxLayout* layout_;
    QList<QWidget*> rows_;
    QWidget* empty_ = nullptr;
    QWidget* title_ = nullptr;
};

} // namespace vetra
