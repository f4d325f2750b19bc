#pragma once

// Stand-ins for what the notch controller drives: an island that lands every mode at once,
// timers that run only when the test moves the clock, and a key registry. Header-only, for
// the native test programs.
#include "VetraCore/Shortcuts/HotKeyRegistry.h"
#include "VetraNative/Notch/NotchIsland.h"
#include "VetraNative/Support/NotchTimers.h"

#include <algorithm>
#include <map>
#include <QSet>

namespace vetra::test {

// Delayed actions run only when the test moves the clock.
class FakeTimers : public NotchTimers {
public:
    double now = 0; // seconds
    int after(double seconds, std::function<void()> action) override {
        const int id = next_++;
        due_[id] = {now + seconds, std::move(action)};
        return id;
    }
    void cancel(int id) override { due_.erase(id); }
    void advance(double seconds) {
        const double until = now + seconds;
        for (;;) {
            auto first = due_.end();
            for (auto it = due_.begin(); it != due_.end(); ++it)
                if (it->second.first <= until + 1e-9 && (first == due_.end() || it->second.first < first->second.first))
                    first = it;
            if (first == due_.end()) break;
            now = std::max(now, first->second.first);
            auto action = std::move(first->second.second);
            due_.erase(first);
            action();
        }
        now = until;
    }
    int pending() const { return int(due_.size()); }

private:
    int next_ = 1;
    std::map<int, std::pair<double, std::function<void()>>> due_;
};

class FakeKeys : public HotKeyRegistry {
public:
    QSet<QString> takenByOthers;
    std::map<QString, std::function<void()>> held;
    bool registerHotKey(const QString& key, std::function<void()> action) override {
        if (takenByOthers.contains(key) || held.count(key)) return false;
        held[key] = std::move(action);
        return true;
    }
    void unregisterHotKey(const QString& key) override { held.erase(key); }
    bool press(const QString& key) {
        auto it = held.find(key);
        if (it == held.end()) return false;
        auto action = it->second;
        action();
        return true;
    }
};

// Lands every mode change at once and remembers what it was shown.
class FakeIsland : public NotchIsland {
public:
    IslandMode mode_ = IslandMode::collapsed;
    QList<IslandView::PeekLine> peeks;
    bool asking_ = false;
    bool tucked = false;
    bool armed = false; // a hiding reason holds: the island watches the pointer
    bool bare = false;
    Mood mood = Mood::idle;
    QList<LiveSession> sessions; // the last list the pill was given
    std::function<void(bool)> answer;
    std::function<void()> more;

    IslandMode mode() const override { return mode_; }
    void to(IslandMode mode, bool) override { mode_ = mode; }
    void setPeek(const IslandView::PeekLine& line) override {
        peeks << line;
        shelfPeek_ = false;
        asking_ = line.ask;
    }
    bool asking() const override { return asking_; }
    void clearAsk() override { asking_ = false; }
    void setAnswerHooks(std::function<void(bool)> a, std::function<void()> m) override {
        answer = std::move(a);
        more = std::move(m);
    }
    void setMood(Mood m) override { mood = m; }
    // What reached the mascot's moments, in order: "mood <raw>", "event <n>", "agents <ids>".
    QStringList moments;
    void momentsMood(Mood m) override { moments << QStringLiteral("mood ") + rawValue(m); }
    void momentsEvent(MomentEvent e) override { moments << QStringLiteral("event %1").arg(int(e)); }
    void momentsAgents(const QList<LiveSession>& list) override {
        QStringList ids;
        for (const LiveSession& s : list) ids << s.id;
        moments << QStringLiteral("agents ") + ids.join(u',');
    }
    void setSessions(const QList<LiveSession>& s) override { sessions = s; }
    std::optional<PillPreview::Demo> demo; // a settings preview's samples, while one shows
    void setDemo(const std::optional<PillPreview::Demo>& d) override { demo = d; }
    bool restBare() const override { return bare; }
    void setTucked(bool t, bool a) override {
        tucked = t;
        armed = a;
    }
    void takePanelShot() override {}
    bool bubbleDragging() const override { return false; }
    // Wing icons, music and bubbles.
    std::map<QString, IslandView::PeekLine> iconLines; // by WingIcon::agentId ("" for live and music)
    QList<MusicCard> musicCards;
    std::optional<WingIcons::LiveRef> live;
    std::optional<PillFit::Bubble> bubbleKind;
    std::optional<QString> frontSession;
    QStringList rank;
    std::optional<IslandView::PeekLine> iconLine(const WingIcon& icon) const override {
        auto it = iconLines.find(icon.agentId);
        if (it == iconLines.end()) return std::nullopt;
        return it->second;
    }
    void setMusicPeek(const MusicCard& card) override { musicCards << card; }
    std::optional<WingIcons::LiveRef> liveRef() const override { return live; }
    std::optional<PillFit::Bubble> bubble() const override { return bubbleKind; }
    std::optional<QString> bubbleSession() const override { return frontSession; }
    QStringList petRank() const override { return rank; }
    // The shelf card as last shown, the badge count, and the keyboard.
    struct ShelfShown {
        IslandShelfCard::Look look;
        QList<ShelfPeekFile> files;
        std::optional<int> selected;
        bool summoned = false;
    };
    QList<ShelfShown> shelfShown;
    bool shelfPeek_ = false;
    int shelfHeld = 0;
    void setShelfPeek(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files, std::optional<int> selected,
                      bool summoned) override {
        shelfShown << ShelfShown{look, files, selected, summoned};
        shelfPeek_ = true;
    }
    bool shelfPeek() const override { return shelfPeek_; }
    void setShelfHeld(int count) override { shelfHeld = count; }
    std::map<IslandMode, double> heights;
    double outlineHeight(IslandMode m) const override {
        auto it = heights.find(m);
        return it == heights.end() ? 0 : it->second;
    }
};

} // namespace vetra::test
