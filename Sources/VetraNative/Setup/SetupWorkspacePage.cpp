#include "VetraNative/Setup/SetupWorkspacePage.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Theme/TileInk.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vetra {

namespace {

QString nameOf(const Tile& tile) { return tile.spec().title.isEmpty() ? tile.spec().label : tile.spec().title; }

// The tile's glyph (the mascot's own face for its tile) in the ink of the tile's tone.
class TileMark : public QWidget {
public:
    TileMark(const Tile& tile, bool hidden, QWidget* parent) : QWidget(parent), glyph_(tile.glyph()), tone_(tile.spec().tone) {
        setFixedSize(32, 32);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        mascot_ = tile.spec().id == u"vetra";
        if (mascot_) {
            auto* face = new SetupMascot(QStringLiteral("idle"), 30, this);
            face->move(1, 1);
        }
        if (hidden) {
            auto* dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.45);
            setGraphicsEffect(dim);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (mascot_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlyph(p, QRectF(1, 1, 30, 30), glyph_, TokenStyle{TileInk::token(tone_)}, ThemeController::scheme());
    }

private:
    TileGlyph glyph_;
    QString tone_;
    bool mascot_ = false;
};

// The row's drag handle.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 20);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(p, QRectF(0, 3, 14, 14), QStringLiteral("line.3.horizontal"),
                           TokenStyle::resolved(QStringLiteral("muted"), ThemeController::scheme()));
    }
};

} // namespace

void WorkspaceWrite::write(TileRegistry& registry, const TileLayout& layout) {
    if (registry.layout() == layout) return;
    registry.setLayout(layout);
    VetraStore::shared().encode(TileLayout::storeKey, layout);
    registry.rearrange();
}

WorkspaceRow::WorkspaceRow(Tile& tile, int index, int count, bool hidden, QString* target, TileRegistry& registry,
                           QWidget* parent)
    : QWidget(parent), tile_(tile), index_(index), target_(target), registry_(registry) {
    const QString id = tile.spec().id;
    setObjectName(QStringLiteral("tile-") + id);
    setAcceptDrops(true);
    const QString name = nameOf(tile);
    const bool pinned = TileLayout::pinned().contains(id);
    setAccessibleName(name + (hidden ? QStringLiteral(", hidden") : QString()));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(20, 10, 20, 10);
    h->setSpacing(14);
    h->addWidget(new DragHandle(this));
    h->addWidget(new TileMark(tile, hidden, this));
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    auto* title = rowTitle(name, this);
    if (hidden) title->setToken(QStringLiteral("muted"));
    words->addWidget(title);
    if (pinned || hidden)
        words->addWidget(new SetupText(pinned ? QStringLiteral("Always shown") : QStringLiteral("Hidden"), Theme::Face::text, 13,
                                       400, QStringLiteral("muted"), this));
    h->addLayout(words, 1);
    h->addSpacing(12);
    TileRegistry* r = &registry_;
    const auto arrow = [&](const QString& symbol, const QString& label, int to, bool enabled) {
        auto* b = new IconButton(symbol, label, false, 28, std::nullopt, [r, id, to] { WorkspaceRow::move(*r, id, to); }, this);
        // Disabled, the kit's button dims itself.
        b->setEnabled(enabled);
        return b;
    };
    auto* up = arrow(QStringLiteral("chevron.up"), QStringLiteral("Move ") + name + QStringLiteral(" up"), index - 1, index > 0);
    up->setObjectName(QStringLiteral("up"));
    auto* down = arrow(QStringLiteral("chevron.down"), QStringLiteral("Move ") + name + QStringLiteral(" down"), index + 1,
                       index + 1 < count);
    down->setObjectName(QStringLiteral("down"));
    h->addWidget(up);
    h->addWidget(down);
    auto* show = new SetupSwitch(
        QStringLiteral("Show ") + name, [hidden] { return !hidden; },
        [r, id](bool on) { WorkspaceWrite::write(*r, r->layout().setting(id, !on)); });
    show->setObjectName(QStringLiteral("show"));
    show->setEnabled(!pinned);
    h->addWidget(show);
}

void WorkspaceRow::move(TileRegistry& registry, const QString& id, int to) {
    WorkspaceWrite::write(registry, registry.layout().moving(id, to, registry.defaultOrder()));
}

bool WorkspaceRow::drop(const QStringList& dropped) {
    if (target_) target_->clear();
    QStringList known;
    for (const Tile* t : registry_.all()) known << t->spec().id;
    const auto moved = SetupPageWords::droppedTile(dropped, tile_.spec().id, known);
    if (!moved) return false;
    move(registry_, *moved, index_);
    return true;
}

bool WorkspaceRow::targeted() const { return target_ && *target_ == tile_.spec().id; }

void WorkspaceRow::paintEvent(QPaintEvent*) {
    if (!targeted()) return;
    QPainter p(this);
    const ThemeName s = ThemeController::scheme();
    p.fillRect(rect(), TokenStyle::resolved(QStringLiteral("wash-1"), s));
    p.fillRect(QRect(0, 0, width(), 2), TokenStyle::resolved(QStringLiteral("ink-blue"), s));
}

void WorkspaceRow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressAt_ = e->position().toPoint();
    QWidget::mousePressEvent(e);
}

void WorkspaceRow::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || !pressAt_) return QWidget::mouseMoveEvent(e);
    if ((e->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    pressAt_.reset();
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData();
    mime->setText(tile_.spec().id);
    drag->setMimeData(mime);
    // The preview: the tile's name on a "surface" capsule.
    const QFont f = Theme::font(Theme::Face::text, 14, 600);
    const QString name = nameOf(tile_);
    const QSize size(int(QFontMetricsF(f).horizontalAdvance(name)) + 24, int(QFontMetricsF(f).height()) + 12);
    QPixmap preview(size * devicePixelRatioF());
    preview.setDevicePixelRatio(devicePixelRatioF());
    preview.fill(Qt::transparent);
    {
        QPainter p(&preview);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName s = ThemeController::scheme();
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(QStringLiteral("surface"), s));
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), size.height() / 2.0, size.height() / 2.0);
        p.setFont(f);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), s));
        p.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, name);
    }
    drag->setPixmap(preview);
    drag->exec(Qt::MoveAction);
}

void WorkspaceRow::dragEnterEvent(QDragEnterEvent* e) {
    if (!e->mimeData()->hasText()) return;
    if (target_) *target_ = tile_.spec().id;
    if (parentWidget()) parentWidget()->update();
    update();
    e->acceptProposedAction();
}

void WorkspaceRow::dragLeaveEvent(QDragLeaveEvent*) {
    // Another row may already have claimed the mark.
    if (targeted()) target_->clear();
    update();
}

void WorkspaceRow::dropEvent(QDropEvent* e) {
    const QString text = e->mimeData()->text();
    if (drop(text.isEmpty() ? QStringList() : QStringList{text})) e->acceptProposedAction();
    else e->ignore();
}

QWidget* SetupPageViews::workspace(TileRegistry& registry, TileContext& ctx, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("workspacePage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* screens = new SetupCard(QStringLiteral("Screens"), std::nullopt, page);
    TileContext* c = &ctx;
    auto* bots = new SetupSwitch(
        QStringLiteral("Show Bots"), [c] { return c->showBots(); }, [c](bool on) { c->setShowBots(on); });
    bots->setObjectName(QStringLiteral("showBots"));
    screens->addRow(new ToggleRow(QStringLiteral("Show Bots"),
                                  QStringLiteral("The Bots screen beside Workspace and Agents, its tile, and Grok Bot\u2019s "
                                                 "questions on the pill. Off, none of it runs."),
                                  QStringLiteral("bubble.left.and.bubble.right.fill"), bots));
    v->addWidget(screens);
    // The drop target is shared by every row; it lives as long as the page.
    auto target = std::make_shared<QString>();
    TileRegistry* r = &registry;
    auto* tiles = new Rebuilt([r, target](QWidget* into) {
        auto* iv = new QVBoxLayout(into);
        iv->setContentsMargins(0, 0, 0, 0);
        iv->setSpacing(0);
        auto* card = new SetupCard(QStringLiteral("Tiles"),
                                   QStringLiteral("Drag a row, or use the arrows, to move a tile. Setup always stays, so there "
                                                  "is a way back here."),
                                   into);
        card->setObjectName(QStringLiteral("tilesCard"));
        const QList<Tile*> arranged = r->arranged();
        const TileLayout layout = r->layout();
        QStringList ids;
        for (const Tile* t : arranged) ids << t->spec().id;
        for (int i = 0; i < arranged.size(); ++i)
            card->addRow(new WorkspaceRow(*arranged[i], i, int(arranged.size()), layout.isHidden(ids[i]), target.get(), *r));
        iv->addWidget(card);
        auto* reset = SetupKit::button(QStringLiteral("Reset to default order"), SetupKit::ButtonKind::secondary, false,
                                       [r, layout] { WorkspaceWrite::write(*r, TileLayout{{}, layout.hidden}); });
        reset->setObjectName(QStringLiteral("reset"));
        reset->setEnabled(ids != r->defaultOrder());
        QList<QWidget*> buttons{reset};
        if (!layout.hidden.isEmpty()) {
            auto* all = SetupKit::button(QStringLiteral("Show all"), SetupKit::ButtonKind::ghost, false,
                                         [r, layout] { WorkspaceWrite::write(*r, TileLayout{layout.order, {}}); });
            all->setObjectName(QStringLiteral("showAll"));
            buttons << all;
        }
        auto* row = controlRow(buttons, 12, into);
        row->setContentsMargins(0, 16, 0, 0);
        iv->addWidget(row, 0, Qt::AlignLeft);
    }, page);
    QObject::connect(&registry, &TileRegistry::layoutChanged, tiles, &Rebuilt::refresh);
    QObject::connect(&registry, &TileRegistry::tilesChanged, tiles, &Rebuilt::refresh);
    QObject::connect(&registry, &TileRegistry::allChanged, tiles, &Rebuilt::refresh);
    QObject::connect(&ctx, &TileContext::showBotsChanged, tiles, &Rebuilt::refresh);
    v->addWidget(tiles);
    return page;
}

} // namespace vetra
