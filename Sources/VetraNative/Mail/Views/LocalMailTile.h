#pragma once

#include "VetraCore/Mail/LocalMail.h"
#include "VetraCore/Panel/Tile.h"

#include <QObject>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace vetra {

class LocalMailService;

// The local mail tile: the newest mail of the user's notmuch inbox with open, reply and the
// important mark, or the plain reason why there is none. It keeps no data of its own.
class LocalMailTile : public QObject, public Tile {
    Q_OBJECT
public:
    // `service` outlives the tile.
    explicit LocalMailTile(LocalMailService& service);
    static std::shared_ptr<Tile> make(LocalMailService& service);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override { return QString(); }
    QWidget* body(TileContext& ctx) override;
    // The important tag's field and "Stop reading mail", shown while reading is on.
    QWidget* actions(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;
    LocalMailService& service() const { return service_; }

private:
    TileSpec spec_;
    LocalMailService& service_;
};

// The tile's content, rebuilt whenever the service changes.
class LocalMailBody : public QWidget {
    Q_OBJECT
public:
    enum class Case { off, reading, noIndex, problem, empty, list };
    static constexpr int shownRows = 6;

    explicit LocalMailBody(LocalMailService& service, double now = 0, QWidget* parent = nullptr);
    Case shown() const { return case_; }
    void rebuild();
    // "now", "5m", "3h", else the weekday.
    static QString age(double received, double now);

private:
    QWidget* hero(const LocalMailInbox& inbox, bool loading, QWidget* parent);
    QWidget* row(const LocalMailMessage& m, double now, QWidget* parent);

    LocalMailService& service_;
    double now_;
    QVBoxLayout* frame_;
    QWidget* content_ = nullptr;
    Case case_ = Case::off;
};

// The important tag of the local mail (a notmuch tag, "flagged" unless the user names
// another): a field that stores a plain word and refuses anything that is not one.
class VipTagField : public QWidget {
    Q_OBJECT
public:
    explicit VipTagField(LocalMailService& service, QWidget* parent = nullptr);
    // Stores the typed tag; the sentence why not when it was refused.
    std::optional<QString> submit();
    class PindleField* field() const { return field_; }

private:
    LocalMailService& service_;
    class PindleField* field_;
};

} // namespace vetra
