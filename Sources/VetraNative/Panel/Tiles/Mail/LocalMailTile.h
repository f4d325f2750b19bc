#pragma once

#include "VetraCore/Panel/Tile.h"

#include <QObject>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace vetra {

class LocalMailService;

// The local mail tile: the newest mail of the user's notmuch inbox with open and reply, or
// the plain reason why there is none.
class LocalMailTile : public QObject, public Tile {
    Q_OBJECT
public:
    explicit LocalMailTile(LocalMailService& service);
    static std::shared_ptr<Tile> make();

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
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
    enum class Case { reading, noIndex, problem, empty, list };
    explicit LocalMailBody(LocalMailService& service, double now = 0, QWidget* parent = nullptr);
    Case shown() const { return case_; }
    void rebuild();

private:
    LocalMailService& service_;
    double now_;
    QVBoxLayout* frame_;
    QWidget* content_ = nullptr;
    Case case_ = Case::reading;
};

} // namespace vetra
