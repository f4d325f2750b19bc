#pragma once

#include "VetraCore/Panel/Mood.h"
#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Mascot/Atlas.h"

#include <optional>

namespace vetra {

// A square layer showing one mood of one atlas set: its contents are the sheet, the
// contents rectangle picks the state's rest frame. A mood change cross-fades (key "blend")
// and plays the state's frame run once (key "frames"); a change between working and tool
// only swaps the row. Nothing shows until the first successful show. Main thread only.
class MascotLayer : public Layer {
public:
    // Draws from `set` of `atlas` (the app's atlas when none), `size` points square.
    static std::shared_ptr<MascotLayer> create(const QString& set, double size, Atlas* atlas = nullptr);
    MascotLayer(const QString& set, double size, Atlas& atlas);

    const QString& setName() const { return setName_; }
    std::optional<Mood> mood() const { return mood_; }
    Atlas& atlas() const { return *atlas_; }

    // Switches the set and shows the same mood from it (0.14 s fade); the same set does
    // nothing.
    void use(const QString& set);
    // Shows a mood; `animated` asks for the frame run, `fade` is the cross-fade in seconds
    // (0 for none). The mood already shown changes nothing; a set that cannot be loaded
    // leaves the layer and the mood untouched.
    void show(Mood mood, bool animated, double fade);

    static inline const QString blendKey = QStringLiteral("blend");
    static inline const QString framesKey = QStringLiteral("frames");

private:
    QString setName_;
    std::optional<Mood> mood_;
    Atlas* atlas_;
};

} // namespace vetra
