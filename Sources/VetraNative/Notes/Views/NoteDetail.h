#pragma once

#include "VetraNative/Notes/NotesController.h"

#include <QWidget>

class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace vetra {

class IconButton;
class NoteDetailTitle;
class MarkdownView;
class PindleButton;

// The note view of the Notes tile: a header (back, title, where the note lives and how old
// it is, pin), the note rendered or, while editing, a plain-text editor, the controller's
// message box (errors, the unsaved warning, a save conflict with its two answers) and a
// footer of actions. Holds no notes state: it follows the controller and calls it. Each part
// is rebuilt only when what it shows changed.
class NoteDetail : public QWidget {
    Q_OBJECT
public:
    explicit NoteDetail(NotesController& notes, QWidget* parent = nullptr);

    // "Vault / Vetra/Notes · 5 min ago" (the place and the age words).
    static QString placeLine(const NotesController::OpenNote& open, const QString& vaultName, double now);
    // The footer's buttons, left to right, by title ("Save", "Cancel", "Edit", "Obsidian",
    // "Save to vault", "Delete").
    QStringList footTitles() const;
    // What the content area shows: "opening", "note", "nothing" or "editor".
    QString contentKind() const { return contentKind_; }
    MarkdownView* reader() const { return reader_; }
    // Whether the keys are on an answer of the message box.
    bool answering() const;
    QTextEdit* editor() const { return editor_; }
    // The message box's text and its buttons, when it shows.
    std::optional<QString> messageText() const;
    QStringList messageButtons() const;
    IconButton* pinButton() const { return pin_; }
    QString titleText() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refresh();
    void buildHeader();
    void buildContent();
    void buildMessage();
    void buildFoot();

    NotesController& notes_;
    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    NoteDetailTitle* title_ = nullptr;
    IconButton* pin_ = nullptr;
    QWidget* content_ = nullptr;
    MarkdownView* reader_ = nullptr;
    QTextEdit* editor_ = nullptr;
    QWidget* message_ = nullptr;
    QScrollArea* messageScroll_ = nullptr;
    QWidget* foot_ = nullptr;
    QString contentKind_;
    // What each part was built from, to rebuild only what changed.
    QString headerKey_, contentKey_, messageKey_, footKey_;
    bool settingEditor_ = false;
};

} // namespace vetra
