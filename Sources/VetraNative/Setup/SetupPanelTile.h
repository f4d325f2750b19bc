#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraNative/Setup/SetupModel.h"

#include <QObject>

#include <optional>

namespace vetra {

class VetraStore;

// The panel's window onto setup: how many capabilities run on the real thing, the ones
// still on samples or not set up (each a click from its setup page), and three preferences
// changed in place: whether the mascot speaks, how much it teases and the appearance. Its
// foot opens the setup window. Main thread only; the report is read again each time the
// panel opens.
class DayService;

class SetupPanelTile : public QObject, public Tile {
    Q_OBJECT
public:
    struct Summary {
        QString headline;
        QString sub;
        bool operator==(const Summary&) const = default;
    };
    struct Pending {
        QList<SetupTruth::Row> shown; // at most three, samples first
        QString overflow;             // "2 more in Setup", or empty
        bool operator==(const Pending&) const = default;
    };

    // The report it shows is the one of `model`, the run's setup model (none: outside a run).
    explicit SetupPanelTile(VetraStore* store = nullptr, SetupModel* model = nullptr, QObject* parent = nullptr);

    const TileSpec& spec() const override;
    QWidget* body(TileContext& ctx) override;
    QWidget* foot(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;
    // Reads the report again at each new reading of the run's day too, so the tile's count
    // follows the calendar row as What is real does, without waiting for the panel to open.
    void followDay(DayService& day);

    const std::optional<SetupTruth>& truth() const { return truth_; }
    bool voiceOn() const { return voiceOn_; }
    qint64 roast() const { return roast_; }
    void setTruth(const std::optional<SetupTruth>& truth);
    void setVoice(bool on, TileContext& ctx);
    void setRoast(qint64 level, TileContext& ctx);

    static const QStringList& roastWords();
    static const QStringList& roastNotes();
    static qint64 liveCount(const std::optional<SetupTruth>& truth);
    static Summary summary(const std::optional<SetupTruth>& truth);
    static Pending pending(const std::optional<SetupTruth>& truth);
    // The setup focus that fixes a row: its connection, "speech" for speech to text, else
    // the page of what is real.
    static QString focus(const SetupTruth::Row& row);
    // "native-<version>" with the build in brackets when there is one.
    static QString buildLine(const QString& version, const QString& build);

signals:
    void changed();

private:
    VetraStore& store() const;
    void readSettings();
    void readReport();

    VetraStore* store_;
    QPointer<SetupModel> model_;
    std::optional<SetupTruth> truth_;
    bool voiceOn_ = true;
    qint64 roast_ = 2;
    QMetaObject::Connection dayWatch_;
};

} // namespace vetra
