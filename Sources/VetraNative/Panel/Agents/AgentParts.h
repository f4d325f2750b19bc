#pragma once

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Panel/TileGlyph.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QImage>
#include <QTransform>
#include <optional>
#include <QWidget>

class QVariantAnimation;

namespace vetra {

class RollingDigits;

class KitTween;

class HaloView;
class PressStyle;
class TileContext;

// A session's tone pair under the current look.
SessionLook::Tone toneOf(const LiveSession& session);

// The capsule that says what a session is doing, with a dot that pulses while the agent
// is active and the agents screen is really on view. 28 points high when large, else 24.
class StateChip : public QWidget {
    Q_OBJECT
public:
    StateChip(const LiveSession& session, bool large, TileContext& ctx, QWidget* parent = nullptr);
    void setSession(const LiveSession& session);
    QSize sizeHint() const override;
    const SessionLook::Chip& chip() const { return chip_; }
    // How far a change of words has come: the old chip fades out as the new one fades in,
    // under the panel animation. 1 at rest.
    double swapProgress() const;
    bool pulsing() const;
    // Draws a chip at `topLeft`; `tileInk` stands for the token "@tile". Gives its width.
    static double paint(QPainter& painter, const QPointF& topLeft, const SessionLook::Chip& chip, bool large,
                        const QString& tileInk, ThemeName scheme);
    static QSizeF size(const SessionLook::Chip& chip, bool large);
    // How many times a chip has been drawn from its tokens, in this process: at rest a chip's
    // view copies the picture it kept instead.
    static int drawnAfresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refreshLive();
    LiveSession session_;
    bool large_;
    TileContext& ctx_;
    SessionLook::Chip chip_;
    std::optional<SessionLook::Chip> leaving_;
    KitTween* swap_;
    HaloView* halo_ = nullptr;
    // What the kept picture shows: the chip under a tile ink, a scheme, a style and a skin,
    // at the pixels of one device mapping.
    struct Look {
        SessionLook::Chip chip;
        QString ink;
        ThemeName scheme{};
        ThemeStyle style{};
        Skin skin{};
        QTransform device;
        bool operator==(const Look&) const = default;
    };
    Look pictureLook_;
    QImage picture_;
};

// A rounded block of monospaced text (a pending call, a command) that shows `lines` lines
// and opens to the whole text on a click.
class MonoChip : public QAbstractButton {
    Q_OBJECT
public:
    MonoChip(const QString& text, int lines, QWidget* parent = nullptr);
    void setText(const QString& text);
    bool open() const { return open_; }
    // The lines drawn now (the last, when the chip is shut and the text longer, shortened at
    // its start so the end of the text shows).
    QStringList shownLines(double width) const;
    // The chip's mono face.
    static QFont font();
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int lines_;
    bool open_ = false;
    PressStyle* press_ = nullptr;
};

// A large figure over a small label.
class Stat : public QWidget {
    Q_OBJECT
public:
    Stat(const QString& value, const QString& label, QWidget* parent = nullptr);
    void set(const QString& value, const QString& label);
    const QString& value() const { return value_; }
    const QString& label() const { return label_; }
    // The figure's digit roll (at rest when nothing changed lately).
    const RollingDigits* roll() const { return roll_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString value_, label_;
    RollingDigits* roll_;
};

// The theme shadow of a rounded rectangle (radius ≥ half the height: a capsule), drawn
// once per token, size, radius, scheme and pixel ratio into a picture and then reused:
// the agents screen paints the same few shapes on every card. Only the part of the picture
// that holds shadow is drawn; with `coveredInside` the caller fills the shape opaquely right
// after, so the middle, which that fill hides, is skipped too.
void paintShadow(QPainter& painter, const QRectF& rect, double radius, const QString& token, ThemeName scheme,
                 bool coveredInside = false);

// A card's shadow as it lifts: the resting "sh-1" gives way to the raised "sh-2" as `rise`
// goes from 0 to 1.
void paintLiftShadow(QPainter& painter, const QRectF& rect, double radius, double rise, ThemeName scheme,
                     bool coveredInside = false);

// An agent's brand mark on a raised rounded square of side `size`.
void paintAgentBadge(QPainter& painter, const QRectF& square, BrandMark::Kind kind, ThemeName scheme);

// A symbol in a token's colour, centred in a fixed box.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, double size, const QString& token, QSize box, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    double size_;
    QString token_;
};

// A symbol drawn at `size` points centred in `rect`, in a token's colour.
void paintSym(QPainter& painter, const QRectF& rect, const QString& symbol, double size, const QColor& colour);

} // namespace vetra
