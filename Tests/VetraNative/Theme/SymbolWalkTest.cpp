// Every symbol name the app's views draw is in the bundled icon set: the names are read from
// the sources (SourceSymbols.h says where a name can stand), so a view that names a symbol the
// set lacks fails here, not as an empty circle on screen.
#include "SourceSymbols.h"

#include "VetraCore/System/Weather.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include "Support/CardShots.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSet>

using namespace vetra;
using vetra::test::hasInk;
using vetra::test::SourceFile;
using vetra::test::SymbolUse;
using vetra::test::walkSymbols;

namespace {

QString where(const SymbolUse& use) {
    return use.file.mid(use.file.indexOf(QLatin1String("Sources/"))) + u':' + QString::number(use.line) +
           u' ' + use.how;
}

QStringList namesIn(const QList<SymbolUse>& uses) {
    QStringList out;
    for (const SymbolUse& u : uses)
        out.append(u.name);
    return out;
}

// The app's own sources, walked once for the cases that read them.
const test::SymbolWalk& appWalk() {
    static const test::SymbolWalk walk =
        walkSymbols(test::sourceTree(QStringLiteral(VETRA_SOURCE_ROOT "/Sources")));
    return walk;
}

// The weather's own names, for every code Open-Meteo sends, by day and by night.
QStringList weatherBases() {
    QStringList out;
    for (int code = 0; code <= 99; ++code)
        for (const bool day : {true, false})
            out.append(OpenMeteo::symbol(code, day));
    out.removeDuplicates();
    return out;
}

struct Snippet {
    const char* form;
    const char* declared;
    const char* used;
    // The symbol the use names; every other literal in it is not one.
    const char* symbol;
};

} // namespace

// The walk finds a symbol in each place the sources keep for one, and nothing in the places
// beside it (a label, a key, a colour token).
TEST(SymbolWalk, FindsANameWhereverTheSourcesHandOneOn) {
    const Snippet cases[] = {
        {"constructor argument",
         "class SymbolView { SymbolView(const QString& symbol, double size, const QString& token); };",
         "auto* v = new SymbolView(QStringLiteral(\"clock\"), 13, QStringLiteral(\"muted-deep\"));", "clock"},
        {"later argument",
         "PindleButton(const QString& title, const QString& icon, int kind, bool compact = false);",
         "new PindleButton(QStringLiteral(\"send\"), QStringLiteral(\"paperplane.fill\"), 1);",
         "paperplane.fill"},
        {"either arm of a condition",
         "void paint(QPainter& p, const QRectF& r, const QString& symbol, const QColor& c);",
         "SymbolIcons::paint(p, r, on ? QStringLiteral(\"pause.fill\") : QStringLiteral(\"play.fill\"), c);",
         "pause.fill"},
        {"name of a symbol function", "static TileGlyph ofSymbol(const QString& name);",
         "return TileGlyph::ofSymbol(QStringLiteral(\"drop.fill\"));", "drop.fill"},
        {"lambda parameter", "",
         "const auto button = [&](const char* symbol, const char* label) {}; button(\"stop.fill\", "
         "\"stop\");",
         "stop.fill"},
        {"struct in a list",
         "struct MotionRow { QString field; QString title; QString note; QString symbol; };",
         "QList<MotionRow> rows; rows.append({QStringLiteral(\"blur\"), QStringLiteral(\"Blur\"), "
         "QStringLiteral(\"note\"), QStringLiteral(\"drop\")});",
         "drop"},
        {"struct returned", "struct Line { QString symbol, box, ink, text; };",
         "Line look() const { return {QStringLiteral(\"paperplane.fill\"), QStringLiteral(\"tint-blue\"), "
         "ink, text}; }",
         "paperplane.fill"},
        {"array of structs", "struct TourStep { QString symbol; QString title; QString body; };",
         "static const std::array<TourStep, 2> steps{{{QStringLiteral(\"slider.horizontal.3\"), "
         "QStringLiteral(\"setup\"), QStringLiteral(\"body\")}, {QStringLiteral(\"globe\"), "
         "QStringLiteral(\"web\"), "
         "QStringLiteral(\"b\")}}};",
         "slider.horizontal.3"},
        {"struct assigned", "struct Action { QString title; QString icon; bool busy; };",
         "std::optional<Action> action; action = {QStringLiteral(\"open\"), "
         "QStringLiteral(\"arrow.up.right\"), false};",
         "arrow.up.right"},
        {"designated field", "struct Look { QString ink; QString symbol; };",
         "Look l{.ink = QStringLiteral(\"ink\"), .symbol = QStringLiteral(\"star.fill\")};", "star.fill"},
        {"assignment", "", "const QString sym = day ? u\"sun.max.fill\"_s : u\"moon.stars.fill\"_s;",
         "sun.max.fill"},
        {"function result", "",
         "QString fallbackSymbol(int app) { if (app) return \"envelope.fill\"; return {}; }",
         "envelope.fill"},
        {"table", "", "static const char* symbols[] = {\"text.alignleft\", \"link\"};", "text.alignleft"},
    };
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.form);
        const QList<SourceFile> sources = {
            {QStringLiteral("a.h"), QString::fromUtf8(c.declared)},
            {QStringLiteral("a.cpp"),
             QStringLiteral("void f() {\n") + QString::fromUtf8(c.used) + QStringLiteral("\n}")}};
        const QList<SymbolUse> found = walkSymbols(sources).names;
        const QStringList names = namesIn(found);
        EXPECT_TRUE(names.contains(QString::fromUtf8(c.symbol))) << names.join(u' ').toStdString();
        for (const QString& n : names)
            EXPECT_FALSE(n == QLatin1String("muted-deep") || n == QLatin1String("send") ||
                         n == QLatin1String("blur") || n == QLatin1String("tint-blue") ||
                         n == QLatin1String("setup") || n == QLatin1String("open") ||
                         n == QLatin1String("ink") || n == QLatin1String("stop"))
                << n.toStdString() << " is not a symbol";
    }
    // Keys, labels and tokens that look like names are no symbols where nothing takes one.
    const QList<SourceFile> plain = {
        {QStringLiteral("b.cpp"),
         QStringLiteral("struct Opt { QString value; QString label; };\n"
                        "void g() { Opt o{QStringLiteral(\"clock\"), QStringLiteral(\"Clock\")};\n"
                        "json.set(\"calendar\", 1); static inline const QString kIcon = \"icon\"; }")}};
    const QList<SymbolUse> none = walkSymbols(plain).names;
    EXPECT_TRUE(none.isEmpty()) << namesIn(none).join(u' ').toStdString();
}

// Every name the views draw has a bundled icon that draws ink. The walk reaches the places the
// app's missing names stood, so it reads the real sources in each of those forms.
TEST(SymbolWalk, EveryNameTheViewsDrawIsInTheIconSet) {
    const QList<SymbolUse>& uses = appWalk().names;
    QMap<QString, QStringList> missing;
    QSet<QString> checked;
    for (const SymbolUse& use : uses) {
        if (!SymbolIcons::has(use.name)) {
            missing[use.name].append(where(use));
            continue;
        }
        if (checked.contains(use.name)) continue;
        checked.insert(use.name);
        EXPECT_TRUE(hasInk(SymbolIcons::image(use.name, 14, Qt::black, 2)))
            << use.name.toStdString() << " draws nothing";
    }
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        ADD_FAILURE() << "\"" << it.key().toStdString()
                      << "\" is not in the icon set: " << it.value().join(QStringLiteral("; ")).toStdString();
    const struct {
        const char* name;
        const char* file;
    } reached[] = {
        {"drop", "VetraCore/Setup/SetupPageWords.cpp"},
        {"cursorarrow", "VetraCore/Setup/SetupPageWords.cpp"},
        {"clock", "VetraNative/Setup/SetupNotchPage.cpp"},
        {"clock", "VetraNative/Panel/Agents/AgentTimeline.cpp"},
        {"paperplane.fill", "VetraNative/Bots/Views/BotsScreen.cpp"},
        {"xmark", "VetraNative/Mail/Views/MailBody.cpp"},
        {"checkmark", "VetraNative/Mail/Views/MailBody.cpp"},
        {"lock.fill", "VetraNative/Setup/SetupFlow.cpp"},
    };
    for (const auto& r : reached) {
        const bool found = std::any_of(uses.cbegin(), uses.cend(), [&](const SymbolUse& u) {
            return u.name == QLatin1String(r.name) && u.file.endsWith(QLatin1String(r.file));
        });
        EXPECT_TRUE(found) << "the walk did not find \"" << r.name << "\" in " << r.file;
    }
}

// Names made from a weather's own name and an ending ("cloud.rain" + ".fill") are in the set
// for every code and both times of day.
TEST(SymbolWalk, EveryWeatherNameTheViewsBuildIsInTheIconSet) {
    const test::SymbolWalk& walk = appWalk();
    ASSERT_FALSE(walk.suffixes.isEmpty()) << "the weather's names are no longer built";
    for (const QString& base : weatherBases()) {
        EXPECT_TRUE(SymbolIcons::has(base + QStringLiteral(".fill"))) << base.toStdString();
        for (const SymbolUse& suffix : walk.suffixes)
            EXPECT_TRUE(SymbolIcons::has(base + suffix.name))
                << (base + suffix.name).toStdString() << " (" << where(suffix).toStdString() << ")";
    }
}

// Each row of the symbol table names a bundled icon that loads and draws.
TEST(SymbolWalk, EveryRowOfTheTableDraws) {
    QFile table(QStringLiteral(VETRA_SOURCE_ROOT "/Resources/Icons/symbols.txt"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    int rows = 0;
    for (const QByteArray& raw : table.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(u'\t', Qt::SkipEmptyParts);
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        ++rows;
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(SymbolIcons::has(parts[0]));
        EXPECT_TRUE(QFile::exists(QStringLiteral(VETRA_SOURCE_ROOT "/Resources/Icons/tabler/") + parts[1] +
                                  QStringLiteral(".svg")));
        EXPECT_TRUE(hasInk(SymbolIcons::image(parts[0], 14, Qt::black, 2)));
    }
    EXPECT_GT(rows, 0);
}
