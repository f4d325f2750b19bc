#pragma once

#include "VetraCore/Panel/KeyboardLease.h"

#include "VetraCore/Notes/NotesModel.h"
#include "VetraCore/Panel/Tile.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace vetra {

class EmptyState;
class IconButton;
class KitTween;
class NoteDetail;
class NoteRowView;
class NotesController;
class PindleField;
class TileContext;
class TileScroll;

// The key help strip under a short list: "/" searches, Space (held) takes a note by voice.
class NotesKeys : public QWidget {
    Q_OBJECT
public:
    // `hears`: a microphone to take a note by voice with; without one that key is not offered.
    explicit NotesKeys(bool hears = true, QWidget* parent = nullptr);
    static QWidget* line(const QString& key, const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The Notes tile's body: the one field (capture or search) with its search button, the list
// of drafts and vault notes (or an empty state), and the note view sliding in over it while
// a note is open. Holds only view state (the field's focus, the key filter while the pointer
// is over the tile); everything else is the controller's.
class NotesBody : public QWidget {
    Q_OBJECT
public:
    NotesBody(NotesController& notes, TileContext& ctx, QWidget* parent = nullptr);
    ~NotesBody() override;

    // A key press as the tile's key rules see it.
    struct Key {
        int key = 0;                 // Qt::Key
        QString text;                // what the key types (Shift applied), empty for none
        Qt::KeyboardModifiers modifiers;
        bool textFocus = false;      // a text field or editor of the window takes typing now
    };
    // What the key does over the tile; true when it was taken. `focusField` gives the field
    // the keyboard focus.
    static bool handle(const Key& key, NotesController& notes, TileContext& ctx,
                       const std::function<void()>& focusField);

    // Installs the key filter (the pointer entered the tile) or removes it.
    void installKeys();
    void removeKeys();
    bool keysInstalled() const { return keys_; }
    // Whether the tile itself holds the panel's keys (a marked row, an open note).
    bool holdsKeys() const { return lease_.held(); }

    PindleField* field() const { return field_; }
    IconButton* searchButton() const { return searchButton_; }
    QList<NoteRowView*> rows() const { return rowViews_; }
    NoteDetail* detail() const { return detail_; }
    QWidget* emptyState() const { return empty_; }
    bool keysStripShown() const { return keysStrip_ != nullptr; }
    bool previewShown() const { return preview_; }
    QWidget* listPane() const { return listPane_; }
    // How far the note view has come in (0 the list, 1 the note).
    double openness() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void rebuildHeader();
    void rebuildList(bool force = false);
    void syncOpen();
    void place();
    void focusField();
    // The tile takes the keys for its list and note keys when a click or a key enters it, and
    // keeps them while they are the user's: a row carries the mark, or a note is open.
    void holdKeys(unsigned long userTime);
    bool keysWanted() const;
    void letKeysGoSoon();

    NotesController& notes_;
    TileContext& ctx_;
    QWidget* listPane_;
    QWidget* header_;
    PindleField* field_ = nullptr;
    IconButton* searchButton_ = nullptr;
    QWidget* listArea_;
    QWidget* listContent_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* keysStrip_ = nullptr;
    bool preview_ = false;
    QList<NoteRowView*> rowViews_;
    QList<NoteRow> shownRows_;
    QString shownForm_;
    std::optional<QString> lastArriving_;
    bool headerSearching_ = false;
    bool headerBuilt_ = false;
    QString lastField_;
    NoteDetail* detail_ = nullptr;
    std::optional<QString> shownKey_;
    KitTween* open_;
    bool keys_ = false;
    KeyboardLease lease_;
    QString keysStage_;
};

// The Notes tile ("notes"): captures, lists, searches, opens and edits the notes of the
// vault and the drafts kept in the app.
class NotesTile : public QObject, public Tile {
    Q_OBJECT
public:
    // `notes` outlives the tile.
    explicit NotesTile(NotesController& notes, QObject* parent = nullptr);
    static std::shared_ptr<Tile> make(NotesController& notes);
    NotesController& controller() const { return notes_; }

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* foot(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;
    bool escape(TileContext& ctx) override;

    // The four sample drafts of the preview, timed against `now`.
    static QList<Draft> sample(double now);
    // What the foot shows: "", "connect" (the lock line and Connect) or "move" (Move n to
    // the vault), and the move button's title.
    struct Foot {
        QString kind;
        QString title;
        bool operator==(const Foot&) const = default;
    };
    static Foot footFor(const NotesController& notes);

private:
    TileSpec spec_;
    NotesController& notes_;
};

} // namespace vetra
