#include "VetraNative/Panel/Tiles/ExampleTile.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vetra {

namespace {

// One numbered row on the card's veil, in the tile's scheme (a night card draws it dark).
class ExampleRow : public QWidget {
public:
    ExampleRow(int number, QWidget* parent = nullptr)
        : QWidget(parent), text_(QStringLiteral("Row %1").arg(number)) {
        setMinimumHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text_);
    }
    QSize sizeHint() const override { return {120, 36}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        const double r = spec(Theme::skin()).radii.inner;
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(ground, TokenStyle::resolved(QStringLiteral("veil"), scheme));
        p.setFont(Theme::font(Theme::Face::text, 15, 400));
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(rect()).adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

// The list follows the tile's count: rows are only ever added, as the count only grows.
class ExampleBody : public QWidget {
public:
    explicit ExampleBody(ExampleTile& tile) : list_(new TileScroll(8, this)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list_);
        fill(tile.count());
        connect(&tile, &ExampleTile::countChanged, this, [this](int count) { fill(count); });
    }

private:
    void fill(int count) {
        const int wanted = ExampleTile::rowCount(count);
        for (int i = int(list_->rows().size()); i < wanted; ++i) list_->addRow(new ExampleRow(i + 1));
        // The head's meta is read when the card paints.
        if (parentWidget()) parentWidget()->update();
    }
    TileScroll* list_;
};

} // namespace

ExampleTile::ExampleTile(TileSpec spec, QObject* parent) : QObject(parent), spec_(std::move(spec)) {}

QString ExampleTile::meta() const { return count_ == 0 ? QString() : QStringLiteral("%1 added").arg(count_); }

int ExampleTile::rowCount(int count) { return std::max(6, count); }

void ExampleTile::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    emit countChanged(count_);
}

void ExampleTile::add(TileContext& ctx) {
    setCount(count_ + 1);
    ctx.toast(QStringLiteral("Added %1").arg(count_), 2.6);
}

QWidget* ExampleTile::body(TileContext&) { return new ExampleBody(*this); }

QWidget* ExampleTile::foot(TileContext& ctx) {
    auto* button = new QPushButton(QStringLiteral("Add one"));
    kitButton(button, PindleButton::Kind::primary, false);
    QPointer<TileContext> context(&ctx);
    connect(button, &QPushButton::clicked, this, [this, context] {
        if (context) add(*context);
    });
    return button;
}

} // namespace vetra
