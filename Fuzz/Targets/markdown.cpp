// A note of the vault, in Markdown: the note view's quick outline reads as the full parse
// does, and ticking a task box changes that box and nothing else.
#include "FuzzCheck.h"
#include "VetraCore/Notes/Markdown.h"

#include <cstdint>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<Markdown::Block> blocks = Markdown::parse(text);
    const std::vector<Markdown::OutlineBlock> outline = Markdown::outline(text);
    FUZZ_CHECK(outline.size() == blocks.size());
    for (std::size_t i = 0; i < blocks.size() && i < outline.size(); ++i)
        FUZZ_CHECK(Markdown::inlined(outline[i]) == blocks[i]);

    for (const Markdown::Block& block : blocks)
        for (const Markdown::ListItem& item : block.items)
            if (item.task) {
                const QString ticked = Markdown::toggleTaskLine(text, item.task->line);
                FUZZ_CHECK(ticked.size() == text.size());
                int changed = 0;
                qsizetype at = -1;
                for (qsizetype k = 0; k < text.size(); ++k)
                    if (ticked[k] != text[k]) {
                        ++changed;
                        at = k;
                    }
                FUZZ_CHECK(changed == 1);
                // Ticking twice gives the note back (a box ticked with "X" comes back as "x").
                QString expected = text;
                if (at >= 0 && expected[at] == u'X') expected[at] = u'x';
                FUZZ_CHECK(Markdown::toggleTaskLine(ticked, item.task->line) == expected);
            }
    return 0;
}
