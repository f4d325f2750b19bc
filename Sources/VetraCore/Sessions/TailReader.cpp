#include "VetraCore/Sessions/TailReader.h"

#include "VetraCore/Sessions/AiderSessions.h"
#include "VetraCore/Sessions/ClaudeTranscript.h"
#include "VetraCore/Sessions/CodexTranscript.h"
#include "VetraCore/Sessions/CursorSessions.h"
#include "VetraCore/Sessions/GeminiSessions.h"
#include "VetraCore/Sessions/GrokSessions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <QFile>
#include <unistd.h>

namespace vetra::TailReader {

namespace {

// Closes the descriptor on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

qint64 readAt(int fd, char* buffer, qint64 n, qint64 position) {
    qint64 done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer + done, std::size_t(n - done), off_t(position + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

const char* lastNewline(const char* data, qint64 size) {
    return static_cast<const char*>(::memrchr(data, '\n', std::size_t(size)));
}

} // namespace

void prepareFirstRead(TranscriptState& state, qint64 size) {
    if (size <= backfillMax) return;
    state.offset = size - backfillMax;
    state.partial = true;
    state.align = true;
}

void foldBytes(const char* bytes, qint64 start, qint64 end, TranscriptState& state, AgentKind agent) {
    RowDoc doc;
    qint64 at = start;
    while (at < end) {
        const char* from = bytes + at;
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - at)));
        const qint64 length = nl ? qint64(nl - from) : end - at;
        at += length + 1;
        if (length < 2) continue;
        if (agent == AgentKind::aider) {
            Transcript::foldAiderLine(QString::fromUtf8(from, length), state);
            continue;
        }
        if (!doc.parseView(from, length) || !doc.root().isObject()) continue;
        const RowValue row = doc.root();
        switch (agent) {
        case AgentKind::claude:
            Transcript::foldClaudeRow(row, state, std::string_view(from, std::size_t(length)));
            break;
        case AgentKind::codex:
            Transcript::foldCodexRow(row, state);
            break;
        case AgentKind::grok:
            Transcript::foldGrokRow(row, state);
            break;
        case AgentKind::cursor:
            Transcript::foldCursorRow(row, state);
            break;
        case AgentKind::gemini:
            Transcript::foldGeminiRow(row, state);
            break;
        case AgentKind::opencode: // read from its database instead
        case AgentKind::aider:
            break;
        }
    }
}

void consume(const QString& path, qint64 size, TranscriptState& state, AgentKind agent, qint64 chunk) {
    if (size < state.offset) {
        state.offset = 0;
        state.partial = false;
        state.align = false;
    }
    if (chunk <= 0) return;
    Fd file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) return;

    const qint64 want = std::min(std::max<qint64>(size - state.offset, 0), chunk);
    if (want <= 0) return;
    std::unique_ptr<char[]> buffer(new char[std::size_t(want)]);
    qint64 c = state.offset;
    qint64 budget = callBudget;
    while (c < size && budget > 0) {
        const qint64 n = std::min(size - c, chunk);
        if (n <= 0) break;
        const qint64 r = readAt(file.fd, buffer.get(), n, c);
        if (r <= 0) break;
        const char* data = buffer.get();
        qint64 s = 0;
        if (state.align == true) {
            const char* nl = static_cast<const char*>(std::memchr(data, '\n', std::size_t(r)));
            if (nl) {
                state.align = false;
                s = qint64(nl - data) + 1;
            } else if (r == chunk) {
                // The whole chunk lies inside one line.
                state.offset = c + chunk;
                budget -= chunk;
                c = state.offset;
                continue;
            } else {
                break; // the file ends inside the line
            }
        }
        const char* last = lastNewline(data, r);
        const qint64 k = last ? qint64(last - data) : -1;
        if (k >= 0 && k + 1 > s) {
            state.offset = c + k + 1;
            foldBytes(data, s, k, state, agent);
            budget -= k + 1;
            c = state.offset;
            continue;
        }
        if (r == chunk) {
            // A line longer than what is left of the chunk: skip to its end.
            state.offset = c + chunk;
            state.align = true;
            budget -= chunk;
            c = state.offset;
            continue;
        }
        state.offset = c + s;
        if (s == 0) break;
        budget -= s;
        c = state.offset;
    }
}

} // namespace vetra::TailReader
