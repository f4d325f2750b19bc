#include "VetraCore/Panel/TileCatalog.h"

#include "VetraCore/Panel/TileRegistry.h"

namespace vetra {

namespace {
TileSpec make(const char* id, const char* label, const char* title, double width, const char* tone, qint64 order,
              bool chip = true) {
    return TileSpec{QString::fromLatin1(id), QString::fromLatin1(label), QString::fromLatin1(title), width,
                    QString::fromLatin1(tone), order, chip};
}
} // namespace

const QList<TileSpec>& TileCatalog::builtInSpecs() {
    static const QList<TileSpec> specs{
        make("summary", "Summary", "Summary", 368, "tone-lilac", 2),
        make("sites", "Sites", "", 148, "tone-mist", 5),
        make("today", "Today", "Today", 320, "tone-mint", 10),
        make("time", "Time", "Time", 384, "tone-violet", 20),
        make("music", "Music", "", 360, "tone-mauve", 30),
        make("play", "Play", "Play", 372, "tone-blossom", 40),
        make("weather", "Weather", "Weather", 300, "tone-butter", 50),
        make("reminders", "Reminders", "Reminders", 296, "tone-sky", 60),
        make("shelf", "Shelf", "Shelf", 300, "tone-sand", 70),
        make("wellbeing", "Wellbeing", "Wellbeing", 320, "tone-mist", 80),
        make("github", "GitHub", "GitHub", 360, "tone-mint", 85),
        make("claude-usage", "Usage", "Usage", 336, "tone-sky", 87),
        make("notes", "Notes", "Notes", 296, "tone-butter", 90),
        make("clocks", "Clocks", "World clocks", 304, "tone-mist", 100),
        make("clipboard", "Clipboard", "Clipboard", 300, "tone-lilac", 110),
        make("mail", "Mail", "Mail", 330, "tone-apricot", 130),
        make("applemail", "Local mail", "Local mail", 304, "tone-sky", 140),
        make("bots", "Bots", "Bots", 288, "tone-lilac", 150),
        make("downloads", "Downloads", "Downloads", 300, "tone-mint", 160),
        make("home", "Home", "Home", 392, "tone-mist", 170),
        make("mac", "Mac", "Mac", 288, "tone-sky", 180),
        make("vetra", "Pindle", "", 200, "surface", 190, false),
        make("settings", "Setup", "Setup", 304, "tone-lilac", 200),
    };
    return specs;
}

std::optional<TileSpec> TileCatalog::builtInSpec(const QString& id) {
    for (const auto& s : builtInSpecs())
        if (s.id == id) return s;
    return std::nullopt;
}

void TileCatalog::registerAll(TileRegistry& registry, TileContext& ctx) {
    TileList list;
    list += DayTiles::make(ctx);
    list += TileList{WorkTiles::notes(), WorkTiles::mail(), WorkTiles::appleMail()};
    list += VoiceTiles::make(ctx);
    list += CatalogTiles::play();
    list += ShelfTiles::make(ctx);
    list += SystemTiles::make(ctx);
    list += CatalogTiles::gitHub();
    list += CatalogTiles::claudeUsage();
    list += CatalogTiles::summary();
    list += ShellTiles::make(ctx);
    for (auto& tile : list)
        if (tile) registry.registerTile(tile);
}

// Seams: each family fills its maker when its tiles join the app.
std::function<std::shared_ptr<Tile>()> DayTiles::makeToday;
std::function<std::shared_ptr<Tile>()> DayTiles::makeTime;
std::function<std::shared_ptr<Tile>()> DayTiles::makeReminders;
std::function<std::shared_ptr<Tile>()> DayTiles::makeClocks;
TileList DayTiles::make(TileContext&) {
    TileList tiles;
    for (const auto& maker : {DayTiles::makeToday, DayTiles::makeReminders, DayTiles::makeTime, DayTiles::makeClocks})
        if (maker)
            if (auto tile = maker()) tiles.append(tile);
    return tiles;
}
std::function<std::shared_ptr<Tile>()> VoiceTiles::makeVetra;
std::function<std::shared_ptr<Tile>()> VoiceTiles::makeMusic;
std::function<std::shared_ptr<Tile>()> VoiceTiles::makeHome;
TileList VoiceTiles::make(TileContext&) {
    TileList tiles;
    for (const auto* maker : {&makeVetra, &makeMusic, &makeHome})
        if (*maker)
            if (auto tile = (*maker)()) tiles.append(tile);
    return tiles;
}
std::function<std::shared_ptr<Tile>()> ShellTiles::makeBots;
TileList ShellTiles::make(TileContext&) {
    TileList tiles;
    if (makeBots)
        if (auto tile = makeBots()) tiles.append(tile);
    return tiles;
}
std::function<std::shared_ptr<Tile>()> CatalogTiles::makeSummary;
std::shared_ptr<Tile> CatalogTiles::summary() { return makeSummary ? makeSummary() : nullptr; }

std::function<std::shared_ptr<Tile>()> WorkTiles::makeNotes;
std::function<std::shared_ptr<Tile>()> WorkTiles::makeMail;
std::function<std::shared_ptr<Tile>()> WorkTiles::makeAppleMail;
std::shared_ptr<Tile> WorkTiles::appleMail() { return makeAppleMail ? makeAppleMail() : nullptr; }
std::shared_ptr<Tile> WorkTiles::mail() { return makeMail ? makeMail() : nullptr; }
std::shared_ptr<Tile> WorkTiles::notes() { return makeNotes ? makeNotes() : nullptr; }

std::function<std::shared_ptr<Tile>()> CatalogTiles::makeClaudeUsage;
std::shared_ptr<Tile> CatalogTiles::claudeUsage() { return makeClaudeUsage ? makeClaudeUsage() : nullptr; }

std::function<std::shared_ptr<Tile>()> SystemTiles::makeWeather;
std::function<TileList(TileContext&)> SystemTiles::makeStatus;
TileList SystemTiles::make(TileContext& ctx) {
    TileList tiles = makeStatus ? makeStatus(ctx) : TileList{};
    if (makeWeather)
        if (auto tile = makeWeather()) tiles.append(tile);
    return tiles;
}

std::function<std::shared_ptr<Tile>()> CatalogTiles::makeGitHub;
std::shared_ptr<Tile> CatalogTiles::gitHub() { return makeGitHub ? makeGitHub() : nullptr; }

std::function<TileList(TileContext&)> ShelfTiles::makeAll;
TileList ShelfTiles::make(TileContext& ctx) { return makeAll ? makeAll(ctx) : TileList{}; }

std::function<std::shared_ptr<Tile>()> CatalogTiles::makePlay;
std::shared_ptr<Tile> CatalogTiles::play() { return makePlay ? makePlay() : nullptr; }

} // namespace vetra
