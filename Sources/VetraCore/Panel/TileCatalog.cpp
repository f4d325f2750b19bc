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
        make("mac", "System", "System", 288, "tone-sky", 180),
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

void TileCatalog::registerAll(TileRegistry& registry, TileContext& ctx, const TileMakers& makers) {
    TileList list;
    const auto one = [&list](const TileMakers::One& make) {
        if (make) list += make();
    };
    const auto some = [&list, &ctx](const TileMakers::Some& make) {
        if (make) list += make(ctx);
    };
    for (const auto* make : {&makers.today, &makers.reminders, &makers.time, &makers.clocks, &makers.notes,
                             &makers.mail, &makers.localMail, &makers.vetra, &makers.music, &makers.home,
                             &makers.play})
        one(*make);
    some(makers.shelf);
    some(makers.status);
    for (const auto* make : {&makers.weather, &makers.gitHub, &makers.claudeUsage, &makers.summary, &makers.bots})
        one(*make);
    for (auto& tile : list)
        if (tile) registry.registerTile(tile);
}

} // namespace vetra
