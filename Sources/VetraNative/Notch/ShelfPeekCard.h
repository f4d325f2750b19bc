#pragma once

#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Notch/IslandParts.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <optional>
#include <utility>

namespace vetra {

// The shelf inside the island's peek: a drop target ("Drop to keep", "Release to keep") while
// a file drag is near, or the row of held files with their count, a fold button and, when the
// shelf is summoned, key hints. Drawn with layers in the island's coordinates (y up); the
// island places it, gives it its rectangle and forwards clicks. Main thread only.
class ShelfPeekCard : public IslandShelfCard {
public:
    ShelfPeekCard();

    LayerPtr layer() const override { return layer_; }
    void show(const Look& look, const QList<ShelfPeekFile>& files, std::optional<int> selected, bool summoned,
              const QRectF& rect) override;
    void hide() override;
    std::optional<Hit> hit(QPointF point) const override;
    double filesWidth(const QList<ShelfPeekFile>& files, bool summoned, double max) const override;
    double targetWidth(const Look& look, int held, bool summoned) const override;
    // What the drop target says.
    static QString targetWords(bool over, bool summoned, int held);
    QImage badge(int count) const override;

    // The island-coordinate frame of the thumbnail showing `files[index]`, if one does.
    std::optional<QRectF> frame(int index) const;
    // What a drag of `files[index]` carries as its picture; null outside the list.
    QImage image(int index) const;

    // For tests and the island: what shows now.
    const Look& look() const { return look_; }
    const QList<int>& shownIndex() const { return shownIndex_; }
    const LayerPtr& ring() const { return ring_; }
    const LayerPtr& more() const { return more_; }
    const LayerPtr& name() const { return name_; }
    const LayerPtr& count() const { return count_; }
    const LayerPtr& keys() const { return keys_; }
    const LayerPtr& word() const { return word_; }
    const LayerPtr& foldGlyph() const { return foldGlyph_; }
    const QString& wordText() const { return wordText_; }
    const QString& subText() const { return subText_; }
    const QString& moreText() const { return moreText_; }

    struct Picture {
        QImage image; // at 2 pixels per point
        double width = 0, height = 0;
    };
    // The file count ("1 file", "3 files"), or the key hints of a summoned shelf.
    static Picture label(int count, bool summoned);
    // Groups of key caps, each with an optional label, in one 18-point-high image.
    static Picture keyHints(const QList<std::pair<QStringList, QString>>& hints);
    // The text of the pill's badge for a count ("99+" from 100 on).
    static QString badgeText(int count);
    // A file's picture until shelf thumbnails exist: a tile with its name's extension.
    static QImage fileIcon(const ShelfPeekFile& file);

private:
    void layoutTarget(bool over, bool summoned, int held);
    void layoutFiles(std::optional<int> selected, bool summoned);
    void popIn();

    LayerPtr layer_;
    std::shared_ptr<ShapeLayer> well_;
    LayerPtr tray_, word_, count_, fold_, foldGlyph_, name_, sub_, more_, keys_, ring_;
    QList<LayerPtr> thumbs_;
    Look look_ = Look::target(false);
    QList<ShelfPeekFile> files_;
    QList<int> shownIndex_;
    QRectF body_;
    QString wordText_, subText_, moreText_;
};

} // namespace vetra
