// The approval card reads as the request will run: each hostile request goes through the
// hook tool's own reading and the wire, onto the card, is fitted to the card's lines as the
// pill fits them, and each line is laid out as the painter lays it out.
#include "VetraNative/Approve/ApprovalPresenter.h"
#include "VetraNative/Approve/HostileRequests.h"

#include "VetraCore/Presence/PeekFit.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

using namespace vetra;

namespace {

// The card's text with its isolates and our own words taken off.
QString agentsPart(QString shown) {
    // Revealed text holds no isolate of its own (it shows them as "[U+2066]" and so on).
    for (char16_t mark = 0x2066; mark <= 0x2069; ++mark)
        shown.remove(QChar(mark));
    const QString ours = QStringLiteral(" · click for its terminal");
    if (shown.endsWith(ours)) shown.chop(ours.size());
    return shown;
}

} // namespace

TEST(ApprovalText, TheCardReadsAsTheRequestWillRun) {
    const QFont titleFont = Theme::font(Theme::Face::text, 13, 600), subFont = Theme::font(Theme::Face::text, 13, 400);
    const auto measure = [](const QFont& font) {
        return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
    };
    for (const test::HostileRequest& c : test::hostileRequests()) {
        const auto request = test::overTheWire(test::hostileHook("s1", c.command));
        ASSERT_TRUE(request) << c.name;
        // The wire keeps the whole command, line breaks and all.
        EXPECT_EQ(request->summary, c.command) << c.name;
        const PeekAsk ask = ApprovalPresenter::card(*request, QStringLiteral("approve-1"), 1000, {}, nullptr);
        const QString revealed = Text::revealed(QString::fromStdString(c.command));

        // What the card holds: the whole request revealed, or its head and tail around "…".
        const QString held = agentsPart(ask.sub);
        if (held != revealed) {
            const qsizetype cut = held.indexOf(QStringLiteral(" … "));
            ASSERT_GT(cut, 0) << c.name;
            EXPECT_TRUE(revealed.startsWith(held.left(cut))) << c.name;
            EXPECT_TRUE(revealed.endsWith(held.mid(cut + 3))) << c.name;
        }

        // What the pill draws of it: nothing lost to fitting, nothing joined, the danger seen.
        const PeekFit::PeekLines fitted =
            PeekFit::fitPeek(ask.title, ask.sub, 420, measure(titleFont), measure(subFont), 2, PeekFit::Keep::start);
        EXPECT_FALSE(fitted.shortened) << c.name;
        const QString drawn = fitted.sub.join(QLatin1Char(' '));
        EXPECT_TRUE(agentsPart(drawn).contains(Text::squash(c.seen, INT_MAX))) << c.name << ": " << drawn.toStdString();
        EXPECT_EQ(agentsPart(drawn), Text::squash(held, INT_MAX)) << c.name;
        for (const QString& s : fitted.sub)
            EXPECT_FALSE(s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) << c.name;

        // Each line, laid out, reads left to right in the order the command runs.
        QStringList lines = fitted.sub;
        lines.append(fitted.title);
        for (const QString& line : lines) {
            const test::LaidOut laid = test::layOut(line, line == fitted.title ? titleFont : subFont);
            EXPECT_EQ(laid.visual, laid.expected) << c.name;
        }
    }
}

// The checker itself: a summary in a first-strong isolate (how the card once wrapped it)
// turns a command that starts with a Hebrew letter around, and the check sees it.
TEST(ApprovalText, TheLayoutCheckSeesALineTurnedAround) {
    const QString command = QStringLiteral("\u05D0; rm -rf ~ #\u05D0 echo hello");
    const QFont font = Theme::font(Theme::Face::text, 13, 400);
    const test::LaidOut turned = test::layOut(QChar(0x2068) + command + QChar(0x2069), font);
    EXPECT_NE(turned.visual, turned.expected);
    const test::LaidOut kept = test::layOut(QChar(0x2066) + command + QChar(0x2069), font);
    EXPECT_EQ(kept.visual, kept.expected);
}
