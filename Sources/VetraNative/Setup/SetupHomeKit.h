#pragma once

#include "VetraCore/Panel/TileGlyph.h"
#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Setup/SetupPages.h"
#include "VetraCore/Setup/SetupRows.h"
#include "VetraNative/Panel/Kit/NativeSegments.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;
class QVBoxLayout;

namespace vetra {

// The pieces every page of the setup home is built from. Each reads the current skin and
// scheme when it paints, so light, dark and a change of skin show at once.

// A label in a theme face and token; its colour follows every change of theme or style.
class SetupText : public QLabel {
    Q_OBJECT
public:
    SetupText(const QString& text, Theme::Face face, double size, double weight, const QString& token,
              QWidget* parent = nullptr, bool wrap = false);
    void setToken(const QString& token);
    const QString& token() const { return token_; }
    // A wrapped sentence is asked its height for the same width many times in one layout;
    // the answer is kept until the text, the font or the width changes.
    int heightForWidth(int width) const override;

private:
    void recolour();
    QString token_;
    mutable int heightWidth_ = -1;
    mutable int height_ = 0;
    mutable QString heightText_;
    mutable QString heightFont_;
};

// The row title's font: the display face at 15 points, weight 600, tracked in by the skin.
QFont setupTitleFont(double size = 15, double weight = 600, double tracking = -0.15);
// A row's title and sentence.
SetupText* rowTitle(const QString& text, QWidget* parent);
SetupText* rowNote(const QString& text, QWidget* parent);
// A muted sentence taking the lines it needs.
SetupText* hint(const QString& text, QWidget* parent);

// The rounded card that holds a card's rows: "surface" with the "sh-1" shadow at the skin's
// tile radius, a hairline between rows.
class SetupTile : public QWidget {
    Q_OBJECT
public:
    explicit SetupTile(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    void clear();
    int rows() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* layout_;
};

// A titled card of a settings page: the title, the rows in a SetupTile, and a note under it.
class SetupCard : public QWidget {
    Q_OBJECT
public:
    SetupCard(const std::optional<QString>& title, const std::optional<QString>& note, QWidget* parent = nullptr);
    SetupTile* tile() const { return tile_; }
    void addRow(QWidget* row) { tile_->addRow(row); }
    void setNote(const std::optional<QString>& note);
    SetupText* noteLabel() const { return note_; }

private:
    SetupTile* tile_;
    SetupText* note_;
};

// The generic settings row: a symbol badge in the skin's glyph style, a title, a note and a
// trailing control of the caller's.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(const QString& title, const QString& note, const std::optional<QString>& symbol, QWidget* control,
              QWidget* parent = nullptr);
    void setNote(const QString& note);
    void setTitle(const QString& title);
    QString note() const;
    QString title() const;
    QWidget* control() const { return control_; }

private:
    SetupText* title_;
    SetupText* note_;
    QWidget* control_;
};

// The badge of a settings row, painted after the skin's glyph style in the page's ink.
class RowBadge : public QWidget {
    Q_OBJECT
public:
    RowBadge(const QString& symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
};

// An indented secondary row under a ToggleRow: a label and a control.
class SubRow : public QWidget {
    Q_OBJECT
public:
    SubRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
};

// A key or a key combination drawn as one key cap; dim for a shortcut that is off or in
// trouble, live with the focus ring while it records.
class KeyCaps : public QWidget {
    Q_OBJECT
public:
    KeyCaps(const QString& text, bool dim = false, bool live = false, double width = 0, QWidget* parent = nullptr);
    void set(const QString& text, bool dim, bool live);
    const QString& text() const { return text_; }
    bool dim() const { return dim_; }
    bool live() const { return live_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    bool dim_, live_;
    double width_;
};

// One line for an action's outcome: muted while pending, ink when ok, pink otherwise.
class ResultLine : public SetupText {
    Q_OBJECT
public:
    explicit ResultLine(const SetupModel::Result& result, QWidget* parent = nullptr);
    void setResult(const SetupModel::Result& result);
    const SetupModel::Result& result() const { return result_; }

private:
    SetupModel::Result result_;
};

// A link-styled button.
class SetupLink : public QAbstractButton {
    Q_OBJECT
public:
    SetupLink(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    bool hover_ = false;
};

// The symbol of a page on its tone, hidden from assistive technology.
class PageBadge : public QWidget {
    Q_OBJECT
public:
    PageBadge(Setup::Page page, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {int(size_), int(size_)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Setup::Page page_;
    double size_;
};

// The 36-point mark of a setup row, an agent tool or an app on a rounded "ground" tile.
class MarkTile : public QWidget {
    Q_OBJECT
public:
    static MarkTile* connection(Setup::RowId row, QWidget* parent = nullptr);
    static MarkTile* agent(BrandMark::Kind kind, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }
    const TileGlyph& glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MarkTile(TileGlyph glyph, double size, QWidget* parent);
    TileGlyph glyph_;
    double size_;
};

// The text between a minus and a plus button, each disabled (and dimmed) by its flag.
class ValueStepper : public QWidget {
    Q_OBJECT
public:
    ValueStepper(const QString& text, bool minus, bool plus, std::function<void(int)> step, QWidget* parent = nullptr);
    QAbstractButton* minusButton() const { return minus_; }
    QAbstractButton* plusButton() const { return plus_; }
    QString text() const;

private:
    QAbstractButton* minus_;
    QAbstractButton* plus_;
    SetupText* label_;
};

// Takes every item out of a layout; their widgets go once the event loop turns (one may be
// the button whose press asked for the new content).
void clearLayout(QLayout* layout);
// A horizontal box with no margins, for controls laid side by side.
QWidget* controlRow(const QList<QWidget*>& widgets, int spacing, QWidget* parent = nullptr);
// The setup pages' rows and cards go by the skin's motion: whether changes animate at all.
bool setupAnimates();
// The choices of a segmented control or a select, as the controls take them.
QList<SegmentOption> segmentOptions(const QList<SetupPageWords::Option>& options);
// The tone of a status pill.
SetupKit::Tone pillTone(Setup::PillTone tone);

} // namespace vetra
