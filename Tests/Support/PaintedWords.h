#pragma once

#include "VetraNative/Panel/Kit/PaintCache.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace vetra::test {

// Every piece of text a widget and its visible children paint, in the order they paint it, as
// a monitor would show it: a label's wrapped lines, a sentence drawn in a paint event, a button's
// title, a line cut short with "…" as it was cut. The widget is painted once onto a device that
// keeps nothing but the text (the paint cache off meanwhile, so cached pictures of text are
// drawn as text). Main thread only.
class PaintedWords {
public:
    explicit PaintedWords(QWidget& widget) {
        const bool cached = PaintCache::enabled();
        PaintCache::setEnabled(false);
        Device device(widget.size().expandedTo(QSize(1, 1)));
        widget.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        PaintCache::setEnabled(cached);
        pieces_ = device.engine.pieces;
        places_ = device.engine.places;
    }

    const QStringList& pieces() const { return pieces_; }
    // Two pieces that were painted over each other (each shrunk by a pixel, so lines that only
    // touch do not count), as "first | second"; empty when every piece stands clear.
    QString overlapping() const {
        for (qsizetype i = 0; i < places_.size(); ++i)
            for (qsizetype j = i + 1; j < places_.size(); ++j)
                if (places_[i].adjusted(1, 1, -1, -1).intersects(places_[j].adjusted(1, 1, -1, -1)))
                    return pieces_[i] + QStringLiteral(" | ") + pieces_[j];
        return {};
    }
    // All of it as one run of words, every stretch of white space one space: a sentence wrapped
    // over lines reads whole.
    QString said() const {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        return pieces_.join(u' ').replace(space, QStringLiteral(" ")).trimmed();
    }
    bool says(const QString& sentence) const {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        return said().contains(QString(sentence).replace(space, QStringLiteral(" ")).trimmed());
    }
    // Whether any piece was cut short where it did not fit.
    bool cut() const {
        for (const QString& p : pieces_)
            if (p.contains(QChar(0x2026))) return true;
        return false;
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            const QString text = item.text();
            if (text.trimmed().isEmpty()) return;
            pieces.append(text);
            // Where it lands on the device: from its baseline up its ascent and down its descent.
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            places.append(painter() ? painter()->deviceTransform().mapRect(box) : box);
        }
        Type type() const override { return QPaintEngine::User; }
        QStringList pieces;
        QList<QRectF> places;
    };
    class Device : public QPaintDevice {
    public:
        explicit Device(QSize size) : size_(size) {}
        ~Device() override = default;
        QPaintEngine* paintEngine() const override { return &engine; }
        mutable Engine engine;

    protected:
        int metric(PaintDeviceMetric m) const override {
            switch (m) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return size_.width() * 254 / 960;
            case PdmHeightMM: return size_.height() * 254 / 960;
            case PdmNumColors: return 1 << 24;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            }
            return 0;
        }

    private:
        QSize size_;
    };

    QStringList pieces_;
    QList<QRectF> places_;
};

} // namespace vetra::test
