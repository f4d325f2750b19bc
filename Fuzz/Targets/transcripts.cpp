// Transcript rows of every agent the session watcher reads (each
// agent's reader takes every input): Claude Code, Codex, Gemini (rows and whole chat files),
// Grok, Cursor and Aider.
#include "VetraCore/Sessions/AiderSessions.h"
#include "VetraCore/Sessions/ClaudeTranscript.h"
#include "VetraCore/Sessions/CodexTranscript.h"
#include "VetraCore/Sessions/CursorSessions.h"
#include "VetraCore/Sessions/GeminiSessions.h"
#include "VetraCore/Sessions/GrokSessions.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

using namespace vetra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Every reader takes every input, so each agent's fixtures seed them all.
    Transcript::foldClaude(lines);
    Transcript::foldCodex(lines);
    Transcript::foldGemini(lines);
    GeminiSessions::foldWhole(bytes);
    Transcript::foldGrok(lines);
    GrokSessions::parseActive(bytes);
    Transcript::foldCursor(lines);
    Transcript::foldAider(text);
    return 0;
}
