#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Sessions/TranscriptState.h"

#include <QString>

namespace vetra {

// Reads an agent's transcript file incrementally: each call continues from the state's
// offset, takes whole lines only and folds them with the agent's row folder. Keeps nothing
// between calls; everything it needs lives in the caller's TranscriptState.
namespace TailReader {

// How much of the end of a file a first read takes.
inline constexpr qint64 backfillMax = 8388608;
// The largest single read.
inline constexpr qint64 chunkMax = 4194304;
// A call stops once the bytes it consumed reach this amount.
inline constexpr qint64 callBudget = 16777216;

// For a state that has never read its file: a file larger than the backfill is read from
// its last backfillMax bytes, starting at the first whole line there.
void prepareFirstRead(TranscriptState& state, qint64 size);
// Reads the file from the state's offset up to `size` and folds the whole lines found.
void consume(const QString& path, qint64 size, TranscriptState& state, AgentKind agent,
             qint64 chunk = chunkMax);
// Splits bytes[start, end) at line feeds and folds each line of two bytes or more.
void foldBytes(const char* bytes, qint64 start, qint64 end, TranscriptState& state, AgentKind agent);

} // namespace TailReader

} // namespace vetra
