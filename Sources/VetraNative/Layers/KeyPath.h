#pragma once

#include "VetraNative/Layers/LayerProperties.h"

#include <QString>

namespace vetra {

// A parsed key path such as "bounds.size.width" or "transform.rotation.z": the property
// and, where given, the part of it. Parsing once lets an animation address its property
// on every frame without string work.
struct KeyPath {
    enum class Property {
        Invalid,
        Bounds,
        Position,
        AnchorPoint,
        Transform,
        SublayerTransform,
        Opacity,
        Hidden,
        MasksToBounds,
        BackgroundColor,
        BorderColor,
        BorderWidth,
        CornerRadius,
        ShadowColor,
        ShadowOpacity,
        ShadowRadius,
        ShadowOffset,
        ShadowPath,
        Contents,
        ContentsRect,
        ContentsCenter,
        ContentsScale,
        Path,
        FillColor,
        StrokeColor,
        LineWidth,
        StrokeStart,
        StrokeEnd,
        LineDashPhase,
        MiterLimit,
        Colors,
        Locations,
        StartPoint,
        EndPoint,
    };
    enum class Part {
        Whole,
        X,
        Y,
        Width,
        Height,
        Origin,
        OriginX,
        OriginY,
        Size,
        SizeWidth,
        SizeHeight,
        Scale,
        ScaleX,
        ScaleY,
        Translation,
        TranslationX,
        TranslationY,
        RotationZ,
        RotationX,
    };

    Property property = Property::Invalid;
    Part part = Part::Whole;
    QString text;

    static KeyPath parse(const QString& keyPath);
    bool isValid() const { return property != Property::Invalid; }

    // The value at this key path; monostate for an invalid path.
    LayerValue get(const LayerProperties& p) const;
    // Sets the value at this key path; false (and no change) when the path is invalid or
    // the value has the wrong kind. Numbers are accepted for any one-number part.
    bool set(LayerProperties& p, const LayerValue& value) const;
};

} // namespace vetra
