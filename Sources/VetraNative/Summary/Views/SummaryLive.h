#pragma once

#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/ShapeLayer.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

class TileContext;

// The small moving marks of the summary rows: a breathing outline, a draining ring, a
// progress bar, a pinging dot, three music bars and a halo. Each loop is one repeating
// keyframe animation on the layer engine, installed only while the mark can be seen (the
// panel open on the workspace, the screen on, the mark not scrolled away, motion allowed);
// otherwise the mark shows its still rest picture. In render mode every mark is the picture
// at 0.45 s. Main thread only.
class SummaryLive : public LayerHost {
    Q_OBJECT
public:
    struct Kind {
        enum class Shape { halo, edge, drain, bar, dot, bars };
        Shape shape = Shape::dot;
        double radius = 0;             // halo, edge
        double progress = 0;           // drain
        double perSecond = 0;          // drain, negative while it drains
        std::optional<double> value;   // bar; none is indeterminate

        static Kind halo(double r) { return {Shape::halo, r, 0, 0, {}}; }
        static Kind edge(double r) { return {Shape::edge, r, 0, 0, {}}; }
        static Kind drain(double p, double rate) { return {Shape::drain, 0, p, rate, {}}; }
        static Kind bar(std::optional<double> v) { return {Shape::bar, 0, 0, 0, v}; }
        static Kind dot() { return {Shape::dot, 0, 0, 0, {}}; }
        static Kind bars() { return {Shape::bars, 0, 0, 0, {}}; }
        QString name() const;
        bool operator==(const Kind&) const = default;
    };

    SummaryLive(const Kind& kind, const QString& token, TileContext& ctx, QWidget* parent = nullptr);

    void set(const Kind& kind, const QString& token);
    const Kind& kind() const { return kind_; }
    bool running() const { return running_; }
    // Whether the mark may move now, before its own visibility is looked at.
    bool allowed() const;
    const QList<std::shared_ptr<ShapeLayer>>& parts() const { return parts_; }
    // Looks again at whether the mark can be seen (scrolling, the panel, the screen).
    void reconsider();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void build();
    void place();
    void paintParts();
    void animate();
    void rest();
    void still(double t);
    void barFill(bool slide);

    TileContext& ctx_;
    Kind kind_;
    QString token_;
    LayerPtr root_;
    QList<std::shared_ptr<ShapeLayer>> parts_;
    std::optional<QString> built_;
    bool running_ = false;
    struct Run {
        double at, from, rate;
    };
    std::optional<Run> run_;
};

} // namespace vetra
