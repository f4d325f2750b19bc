#pragma once

namespace vetra::test {

// A web engine starting, playing or going under a sanitizer on a busy machine can take far
// longer than a person would wait; each wait on the player is only how long to give its
// condition before calling it lost.
inline constexpr int kEngineMs = 90000;

} // namespace vetra::test
