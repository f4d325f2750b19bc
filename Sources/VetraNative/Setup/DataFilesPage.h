#pragma once

#include "VetraCore/Sync/DataFiles.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QObject>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace vetra {

class Connections;
class VetraStore;

// What the data page shows and does: the facts of every data location as rows, the reset
// plan, the export of the store, the reveal of a location in the file manager and the sync
// server's address. Main thread only.
class DataFilesModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The store the page exports, keeps its settings in and erases; it outlives the model.
        // Required: the model reads and writes no other.
        VetraStore* store = nullptr;
        // The run's connections hub, which outlives the model: the default facts read its
        // vault, the default key clearing and vault choice go through it. Without one those
        // defaults find no keys, clear none and save nothing.
        Connections* hub = nullptr;
        std::function<DataFacts()> facts;
        std::function<QList<DataLocations::Connection>()> connections;
        std::function<double()> now;
        std::function<void(const QString& path)> reveal;
        QString version;
        // Where the next start reads the chosen data folder, and the standard one.
        QString pointerPath;
        QString standardDir;
        // VETRA_DATA_DIR when it names the folder (then the page cannot move it).
        std::function<std::optional<QString>()> envFolder;
        // Saves the notes vault folder (the notes connection's setting).
        std::function<QCoro::Task<void>(QString folder)> saveVault;
        std::function<void()> restart;
        // Clears the keys saved in Setup and the Google sign-in; false when the keyring
        // refused. It may wait as long as the keyring's unlock prompt stays up. Default: every
        // key the vault itself holds, through the hub.
        std::function<QCoro::Task<bool>()> clearKeys;
        // The state home the crash log and the scroll trace are kept under ($XDG_STATE_HOME).
        QString stateHome;
        // Whether the day reads the desktop's task lists, which a reset leaves as they are.
        std::function<bool()> desktopTaskList;
    };

    explicit DataFilesModel(Deps deps, QObject* parent = nullptr);
    // The app's data locations as they stand now, the keys' and the notes vault's as `hub`
    // keeps them (none without a hub), the notes and sync settings as `store` holds them.
    static DataFacts gather(Connections* hub, VetraStore& store);
    // The app's over its `store`: its version, and the connections as `hub` lists them.
    static Deps forApp(Connections& hub, VetraStore& store);

    QList<DataRow> rows() const;
    ResetPlan plan() const;
    // Writes the export document into the folder as "vetra-export-YYYY-MM-DD.json".
    MoveResult exportTo(const QString& folder);
    // Reveal is the one action a row offers that the page carries out itself.
    void reveal(const DataRow& row);
    QString syncAddress() const;
    // Keeps the address when it is one the sync may use; a blank one turns sync off.
    MoveResult setSyncAddress(const QString& address);

    // Moves the data folder to `folder`, or back to the standard one, at the next start;
    // asking for the folder in use calls off a move not yet made.
    MoveResult moveTo(const QString& folder);
    MoveResult moveToDefault();
    // Where a move asked for goes, and why the last one did not happen.
    std::optional<QString> pendingMove() const;
    std::optional<QString> lastMove() const;
    // Asks for the notes vault folder and sends notes there; nothing when cancelled.
    QCoro::Task<std::optional<MoveResult>> chooseVault();
    // Notes kept in the app only, or sent to the vault again.
    MoveResult keepNotesInApp(bool inApp);
    void restart();
    // What a reset erases: the keys saved in Setup with the Google sign-in (their keyring
    // items removed), the crash log, then the store, last, emptied through the atomic writer
    // so no half-written store is ever read, and kept empty for the rest of the run (`VetraStore
    // ::erase`): nothing the run still holds writes itself back. Once it has said so, the app
    // starts again, as new, `restartAfterMs` later. The keys go first, and the keyring may keep
    // the erase waiting for as long as its unlock prompt stays up: meanwhile `erasing()`, and
    // the app goes on.
    static constexpr int restartAfterMs = 1500;
    QCoro::Task<MoveResult> erase();
    bool erasing() const { return erasing_; }
    bool erased() const { return !erased_.isEmpty(); }
    // What the page says while the keyring has the keys' clearing.
    static QString keyringWaitSentence();
    // What the erase said, while the app runs on after it.
    const QString& erasedSaid() const { return erased_; }
    QString shortPath(const QString& path) const;
    // Something the facts read changed outside the model (opening at login switched): the
    // page reads them again, so the reset plan names what is there now.
    void reread() { emit changed(); }

signals:
    void changed();

private:
    Deps deps_;
    QString erased_;
    bool erasing_ = false;
};

// A button that acts only when held down for `holdMs`: letting go earlier does nothing.
// While held it fills from the left.
class HoldButton : public QPushButton {
    Q_OBJECT
public:
    HoldButton(const QString& title, int holdMs, QWidget* parent = nullptr);
    // How far the hold has come, 0 to 1.
    double progress() const;
    bool holding() const;

signals:
    void held();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer* timer_;
    QTimer* frames_;
    QElapsedTimer since_;
    int holdMs_;
};

// The page of the user's data files, as its own widget: one row per location with its size,
// what it is and where, the sync address, the export button and what a reset would erase
// and keep.
class DataFilesPage : public QWidget {
    Q_OBJECT
public:
    explicit DataFilesPage(DataFilesModel& model, QWidget* parent = nullptr);
    DataFilesModel& model() const { return model_; }
    void refresh();
    QString said() const;
    // Carries out a row's action as its button does (folder and vault choices go through the
    // setup file picker).
    void act(const DataRow& row, DataAction action);

    // The held erase of the reset section, and its restart once erased.
    HoldButton* eraseButton() const { return erase_; }

private:
    QWidget* rowView(const DataRow& row);
    HoldButton* erase_ = nullptr;
    DataFilesModel& model_;
    QVBoxLayout* rows_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLabel* said_ = nullptr;
};

} // namespace vetra
