#include "VetraNative/Mascot/MascotLayer.h"

#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/MascotMotion.h"

namespace vetra {

std::shared_ptr<MascotLayer> MascotLayer::create(const QString& set, double size, Atlas* atlas) {
    return std::make_shared<MascotLayer>(set, size, atlas ? *atlas : Atlas::shared());
}

MascotLayer::MascotLayer(const QString& set, double size, Atlas& atlas) : setName_(set), atlas_(&atlas) {
    setBounds(QRectF(0, 0, size, size));
    setContentsGravity(ContentsGravity::Resize);
    setContentsScale(2);
    setSmoothMagnification(true);
}

void MascotLayer::use(const QString& set) {
    if (set == setName_) return;
    setName_ = set;
    const std::optional<Mood> was = mood_;
    mood_.reset();
    if (was) show(*was, false, 0.14);
}

namespace {
bool calmPair(std::optional<Mood> a, Mood b) {
    auto busy = [](Mood m) { return m == Mood::working || m == Mood::tool; };
    return a && busy(*a) && busy(b);
}
} // namespace

void MascotLayer::show(Mood mood, bool animated, double fade) {
    if (mood_ && *mood_ == mood) return;
    const std::optional<AtlasSet> set = atlas_->set(setName_);
    if (!set) return;
    QString state = rawValue(mood);
    if (!set->states.contains(state)) state = set->states.isEmpty() ? QStringLiteral("idle") : set->states.first();
    const bool calm = calmPair(mood_, mood);
    const std::optional<Mood> previous = mood_;
    mood_ = mood;
    const bool reduce = MascotMotion::systemReduces();
    {
        Transaction::Scope scope;
        if (previous && fade > 0 && !reduce) {
            FadeTransition blend(fade);
            blend.timingFunction = MediaTimingFunction::easeInEaseOut();
            addAnimation(blend, blendKey);
        }
        setContents(set->image);
        if (const std::optional<QRectF> r = set->rect(state, set->rest)) setContentsRect(*r);
    }
    removeAnimation(framesKey);
    if (animated && !calm && set->frames >= 2 && set->fps > 0 && !reduce && set->states.contains(state)) {
        KeyframeAnimation run(QStringLiteral("contentsRect"));
        for (int i = 0; i < set->frames; ++i) run.values.append(*set->rect(state, i));
        run.calculationMode = CalculationMode::Discrete;
        run.duration = set->frames / set->fps;
        run.removedOnCompletion = true;
        addAnimation(run, framesKey);
    }
}

} // namespace vetra
