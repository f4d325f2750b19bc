#pragma once

#include "VetraCore/Notch/PillPlacement.h"

#include <optional>
#include <QString>
#include <utility>

namespace vetra {

// The measured screen the notch window lives on. Linux screens have no camera housing, so
// `hasNotch` stays false there and `menuBarHeight` is the top panel's reserved depth.
struct NotchMetrics {
    bool hasNotch = false;
    double cutoutWidth = 0;
    double menuBarHeight = 0;
    double screenWidth = 0;

    // A housing needs both auxiliary areas, a positive top inset and a gap wider than 40.
    static NotchMetrics measure(double screenWidth, double safeTop, std::optional<double> leftAux,
                                std::optional<double> rightAux, double menuBarHeight);
    // Depth a top panel reserves: the screen's top minus the available area's top, never negative.
    static double reservedTop(double screenTop, double availableTop);

    bool operator==(const NotchMetrics&) const = default;
};

enum class IslandMode { collapsed, peek, expanded };
QString rawValue(IslandMode mode);
std::optional<IslandMode> parseIslandMode(const QString& raw);

// A horizontal span with a depth measured down from the window's top edge.
struct Shape {
    double left = 0;
    double right = 0;
    double height = 0;

    double width() const { return right - left; }
    double mid() const { return (left + right) / 2; }
    bool operator==(const Shape&) const = default;
};

// Outlines of every island mode inside the notch window.
struct IslandGeometry {
    double width = 0;
    double height = 0;
    Shape pill;
    Shape peek;
    Shape panel;
    std::optional<double> peekInk;
    Shape rest;
    Shape restHover;

    // A missing rest is the pill; a missing restHover is the rest.
    static IslandGeometry make(double width, double height, Shape pill, Shape peek, Shape panel,
                               std::optional<double> peekInk, std::optional<Shape> rest = std::nullopt,
                               std::optional<Shape> restHover = std::nullopt);

    Shape shape(IslandMode mode) const;
    Shape hoverShape(IslandMode mode) const;
    bool operator==(const IslandGeometry&) const = default;
};

// A closed range of x; never reversed (a would-be reversed range collapses to one point).
struct Span {
    double lower = 0;
    double upper = 0;
    bool contains(double x) const { return x >= lower && x <= upper; }
    bool operator==(const Span&) const = default;
};

// Where the contents of the wide pill go (`wideSlots`; `slots` is a Qt keyword).
struct PillSlots {
    double vetraX = 0;
    double liveX = 0;
    bool liveMirrored = false;
    double vizX = 0;
    Span musicZone;
    Span shelfZone;
    Span faces;
    PillPlacement::Side facesSide = PillPlacement::Side::right;

    // Left x of a faces row: centred when it fits, else 6 points from the housing's side.
    double facesLeft(double width) const;
    bool operator==(const PillSlots&) const = default;
};

namespace NotchLayout {

inline constexpr double wing = 60;
inline constexpr double fallbackWidth = 200;
inline constexpr double fallbackPillHeight = 44;
inline constexpr double minPillHeight = 18;
inline constexpr double expandedWidth = 880;
inline constexpr double expandedHeight = 392;
inline constexpr double expandedMaxRatio = 0.7;
inline constexpr double peekHeight = 56;
inline constexpr double peekTall = 72;
inline constexpr double peekLeftWing = 92;
inline constexpr double peekReserve = 12;
inline constexpr double peekMinChip = 108;
inline constexpr double peekStep = 32;
inline constexpr double peekMargin = 16;
inline constexpr double peekMaxWidth = 440;
inline constexpr double peekLean = 20;
inline constexpr double petSize = 20;
inline constexpr double petGap = 4;
inline constexpr double wingPad = 6;
inline constexpr double vetraSize = 34;
inline constexpr double liveRing = 16;
inline constexpr double liveGap = 6;
inline constexpr double livePad = 10;
inline constexpr double liveVetra = 30;
inline constexpr double liveVetraGap = 8;
inline constexpr double liveLead = liveVetra + liveVetraGap;
inline constexpr double springRoom = 18;
inline constexpr double springRoomBelow = 30;
inline constexpr double bareStrip = 4;
inline constexpr double bareSlop = 6;
inline constexpr double tuckStrip = 3;
inline constexpr double tuckSlop = 12;

// The capped pill.
inline constexpr double fitPad = 4;
inline constexpr double vetraFigure = 45.0 / 68.0;
inline constexpr double vetraMiddle = 36.0 / 68.0;
inline constexpr double vetraMargin = 16.0 / 68.0;
inline constexpr double fitMiddle = 32;
inline constexpr double bubbleGap = 7;
inline constexpr double badgeWidth = 32;

// The shelf under the pill.
inline constexpr double shelfReserve = 34;
inline constexpr double shelfBadgeHeight = 20;
inline constexpr double dropNearHeight = 96;
inline constexpr double dropOverHeight = 108;
inline constexpr double dropNearLean = 28;
inline constexpr double dropOverLean = 44;
inline constexpr double shelfThumb = 40;
inline constexpr double shelfThumbGap = 8;
inline constexpr double shelfPad = 16;
inline constexpr double shelfRowTop = 6;
inline constexpr double shelfBottom = 14;

// The pill's current depth; written by fit() on the main thread, read by every layout.
double pillHeight();
void fit(const NotchMetrics& metrics);
double height(const NotchMetrics& metrics);
double shelfHoldHeight();

double pillWidth(const NotchMetrics& m, double wing, bool capped);
double cappedWidth(const NotchMetrics& m, double wing);
double shapeCut(const NotchMetrics& m);
double cssCut(const NotchMetrics& m);
double wingWidth(const NotchMetrics& m);
double liveWing(double textWidth);
std::pair<double, double> panelSize(const NotchMetrics& m);
std::pair<double, double> windowSize(const NotchMetrics& m);
int petSlots(const NotchMetrics& m);
double chipX(const NotchMetrics& m, double windowWidth);
double chipMax(const NotchMetrics& m, double windowWidth);
double chipWidth(double textWidth, double frame, double floor, double chipMax);
std::pair<Shape, Shape> bare(const NotchMetrics& m, double windowWidth);
std::pair<Shape, Shape> tucked(const NotchMetrics& m, double windowWidth, const Shape& pill);
IslandGeometry geometry(const NotchMetrics& m, double windowWidth, double windowHeight, double chipWidth,
                        double peekHeight, std::optional<double> peekInk, double wing, NotchStyle style,
                        bool tucked, bool capped);
double wingNeed(const PillPlacement& placement, bool music, bool shelf, std::optional<double> liveWing);
PillSlots wideSlots(const NotchMetrics& m, double windowWidth, double wing, const PillPlacement& placement,
                    bool music, bool shelf, bool live, double liveWidth);

double pillRadius(double height);
double endInset(double height);
double innerPad(const NotchMetrics& m);
double fitEnds(const NotchMetrics& m, double height);
double fitRoom(double wing, double ends);
double facesWidth(int count, double more, double size);
double glyph(double height);
double vetraCell(double height);
double snap(double value, double scale);
double vetraTop(double height, double scale);
double glyphTop(double height, double size, double scale);
double anchored(PillPlacement::Side side, double width, double left, double right, double height);

// Shelf badge span at a pill's right end, and the thumbnail row.
Span shelfZone(double pillRight, bool music);
std::pair<int, int> shelfFit(int count, double room);
int shelfWindow(int count, int shown, std::optional<int> selected);

} // namespace NotchLayout

} // namespace vetra
