#pragma once

#include "VetraCore/Notes/Markdown.h"
#include "VetraNative/Theme/Theme.h"

#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScrollArea;
class QTimer;

namespace vetra {

namespace markdownViewDetail {
struct FontFacts;
struct FontSpec;
} // namespace markdownViewDetail

// A note drawn from its parsed blocks: headings, paragraphs, lists with task boxes, code in
// boxes that scroll sideways, quotes and rules, with bold, italic, struck, code, link,
// wiki-link and tag runs inside. Read-only; the text of each block can be selected (drag,
// double-click for a word) and copied. A click on a task box calls `tick` with the task's
// line plus `offset`; a click on a link goes through WorkOpen, so only safe links open.
//
// Long notes stay quick: a block's text is laid out only when it comes into view (or later,
// a slice at a time while the app is idle); until then its height is estimated, so the
// first frame of a long note costs about what its visible part costs.
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    MarkdownView(std::vector<Markdown::Block> blocks, int offset, std::function<QString(const QString&)> wikiURL,
                 std::function<void(int line)> tick, QWidget* parent = nullptr);
    // The same from an outline, whose blocks' runs are parsed only when each shows.
    MarkdownView(std::vector<Markdown::OutlineBlock> blocks, int offset, std::function<QString(const QString&)> wikiURL,
                 std::function<void(int line)> tick, QWidget* parent = nullptr);
    ~MarkdownView() override;

    // One laid-out piece: a heading, a paragraph, a quote, one list item, a code box or a rule.
    struct Piece;
    int pieceCount() const;
    // Where a piece sits (tests): its frame in the view.
    QRectF pieceRect(int index) const;
    // The plain text of a piece and its kind ("h", "p", "quote", "item", "code", "hr").
    QString pieceText(int index) const;
    QString pieceKind(int index) const;
    // For list items: the marker shown ("1.", "•" or empty) and the task box's frame.
    QString pieceMarker(int index) const;
    std::optional<QRectF> taskBox(int index) const;
    // The link under a point of the view, if any.
    std::optional<QString> linkAt(QPointF point) const;
    // The font, colour token and left inset a piece is drawn with.
    QFont pieceFont(int index) const;
    QString pieceInk(int index) const;
    double pieceIndent(int index) const;
    // The character formats of a piece's runs (tests): each with its colour token.
    struct Span {
        int start = 0, length = 0;
        QString ink, background, href;
        bool strike = false, underline = false, italic = false, mono = false;
        double size = 0;
        int weight = 400;
    };
    QList<Span> spans(int index) const;
    // How many pieces have been laid out exactly (the rest carry estimates).
    int laidOut() const;
    // The selected text, empty when nothing is selected.
    QString selectedText() const;
    void selectAllOf(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void build(const std::vector<Markdown::OutlineBlock>& blocks);
    static std::vector<Markdown::OutlineBlock> outlineOf(const std::vector<Markdown::Block>& blocks);
    void fillRuns(Piece& piece, const Markdown::Runs& runs) const;
    void ready(Piece& piece, const Markdown::Runs& runs) const;
    void ensureRuns(Piece& piece) const;
    void place(double width) const;
    void layOut(Piece& piece, double width) const;
    bool layOutWithin(const QRectF& area);
    void idleStep();
    int pieceAt(QPointF point) const;
    int cursorAt(const Piece& piece, QPointF point) const;
    void dropLayouts();
    void ensureCodeScrollers();
    const markdownViewDetail::FontFacts& facts(const markdownViewDetail::FontSpec& spec) const;

    std::vector<std::unique_ptr<Piece>> pieces_;
    int offset_;
    std::function<QString(const QString&)> wikiURL_;
    std::function<void(int)> tick_;
    mutable double placedWidth_ = -1;
    mutable double total_ = 0;
    QTimer* idle_;
    mutable std::vector<std::pair<markdownViewDetail::FontSpec, std::unique_ptr<markdownViewDetail::FontFacts>>> fonts_;
    // Selection inside one piece.
    int selPiece_ = -1;
    int selAnchor_ = 0, selCursor_ = 0;
    QPointF pressAt_;
    bool dragging_ = false;
};

} // namespace vetra
