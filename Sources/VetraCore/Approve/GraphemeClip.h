#pragma once

#include <cstddef>
#include <string>

namespace vetra {

// Cuts UTF-8 text to at most `limit` user-perceived characters (grapheme clusters),
// ending in "…" when cut: the first limit - 1 characters and the ellipsis.
//
// The hook tool must start without loading Qt or ICU, so ICU's character breaks are
// only loaded (with dlopen, at the build's ICU version) when a text has more code points
// than the limit; a text with fewer code points cannot have more characters. Should ICU
// not load, the text is cut at code points instead.
std::string clipGraphemes(const std::string& utf8, std::size_t limit);

} // namespace vetra
