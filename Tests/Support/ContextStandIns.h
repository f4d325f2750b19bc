#pragma once

// Stand-ins for whoever answers the panel context's calls: a pill and a tab picker that keep
// what they are asked, and a fixed list of visible tiles. Each answers the context from the
// moment it is made and, when it goes, puts back the answerer it found there (which must
// outlive it). Header-only, for the core's and the app's test programs.
#include "VetraCore/Panel/TileContext.h"

#include <functional>
#include <QList>
#include <QStringList>
#include <utility>

namespace vetra::test {

// The notch's side: peeks, ask cards, take-backs, flashes, gestures and collapses.
class RecordingPill final : public TileContext::Pill {
public:
    struct Peek {
        QString title;
        QString sub;
        double ms = 0;
    };
    struct Flash {
        Mood mood;
        double ms = 0;
    };

    explicit RecordingPill(TileContext& ctx) : ctx_(ctx), earlier_(ctx.pill()) { ctx.setPill(this); }
    ~RecordingPill() {
        if (ctx_.pill() == this) ctx_.setPill(earlier_);
    }
    RecordingPill(const RecordingPill&) = delete;
    RecordingPill& operator=(const RecordingPill&) = delete;

    // The pill this one took the place of, or null.
    TileContext::Pill* earlier() const { return earlier_; }

    QList<Peek> peeks;
    QList<PeekAsk> asks;
    QStringList retracted;
    QList<Flash> flashes;
    QStringList gestures;
    int collapses = 0;
    // Whether a card is taken, asked after the card is kept; unset, every card is taken.
    std::function<bool(const PeekAsk& ask)> answer;

    // Each peek as its title and sub line joined by the separator.
    QStringList peekLines(const QString& separator) const {
        QStringList lines;
        for (const Peek& p : peeks)
            lines << p.title + separator + p.sub;
        return lines;
    }
    QList<Mood> moods() const {
        QList<Mood> out;
        for (const Flash& f : flashes)
            out << f.mood;
        return out;
    }

    void peek(const QString& title, const QString& sub, double ms) override {
        peeks.append({title, sub, ms});
    }
    bool peekAsk(const PeekAsk& ask) override {
        asks.append(ask);
        return answer ? answer(ask) : true;
    }
    void retractAsk(const QString& id) override { retracted.append(id); }
    void flash(Mood mood, double ms) override { flashes.append({mood, ms}); }
    void gesture(const QString& name) override { gestures.append(name); }
    void collapse() override { ++collapses; }

private:
    TileContext& ctx_;
    TileContext::Pill* earlier_;
};

// The panel model's side: each tab asked for, with how.
class RecordingTabs final : public TileContext::Tabs {
public:
    struct Pick {
        QString id;
        bool stay = false;
        bool revealTile = false;
        bool revealChip = false;
    };

    explicit RecordingTabs(TileContext& ctx) : ctx_(ctx), earlier_(ctx.tabs()) { ctx.setTabs(this); }
    ~RecordingTabs() {
        if (ctx_.tabs() == this) ctx_.setTabs(earlier_);
    }
    RecordingTabs(const RecordingTabs&) = delete;
    RecordingTabs& operator=(const RecordingTabs&) = delete;

    QList<Pick> picks;
    // Run after each pick is kept (a test's stand-in for what the model then does).
    std::function<void(const Pick& pick)> then;

    QStringList ids() const {
        QStringList out;
        for (const Pick& p : picks)
            out << p.id;
        return out;
    }

    void selectTab(const QString& id, bool stay, bool revealTile, bool revealChip) override {
        picks.append({id, stay, revealTile, revealChip});
        if (then) then(picks.last());
    }

private:
    TileContext& ctx_;
    TileContext::Tabs* earlier_;
};

// The registry's side: a fixed list of visible tiles, and how often it was rearranged.
class FixedTiles final : public TileContext::Tiles {
public:
    FixedTiles(TileContext& ctx, QList<Tile*> visible)
        : tiles(std::move(visible)), ctx_(ctx), earlier_(ctx.tiles()) {
        ctx.setTiles(this);
    }
    ~FixedTiles() {
        if (ctx_.tiles() == this) ctx_.setTiles(earlier_);
    }
    FixedTiles(const FixedTiles&) = delete;
    FixedTiles& operator=(const FixedTiles&) = delete;

    QList<Tile*> tiles;
    int rearranged = 0;

    QList<Tile*> visibleTiles() const override { return tiles; }
    void rearrange() override { ++rearranged; }

private:
    TileContext& ctx_;
    TileContext::Tiles* earlier_;
};

} // namespace vetra::test
