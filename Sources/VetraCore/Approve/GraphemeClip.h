#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vetra {

// Cuts UTF-8 text to at most `limit` user-perceived characters (grapheme clusters),
// ending in "…" when cut: the first limit - 1 characters and the ellipsis.
//
// The hook tool must start without loading Qt or ICU, so ICU's character breaks are
// only loaded (with dlopen, at the build's ICU version) when a text has more code points
// than the limit; a text with fewer code points cannot have more characters. Should ICU
// not load, the text is cut at code points instead.
//
// Only as much of the text is read as the cut needs: a prefix that doubles until the
// character breaks that decide the cut lie well inside it, so a text of many megabytes
// costs about what its first few hundred characters cost.
std::string clipGraphemes(std::string_view utf8, std::size_t limit);

// The text of the pieces read as one, blanks (spaces, tabs, line breaks) trimmed at both
// ends, and then clipped as clipGraphemes does. Line breaks inside are kept as they are:
// joining them would make two commands read as one, so it is for the reader to show them.
// The pieces are only read as far as the cut needs and never copied whole.
std::string clipLine(const std::vector<std::string_view>& pieces, std::size_t limit);

// The text of the pieces read as one and trimmed as clipLine() does; when it has more than
// `limit` characters, its head and its tail around `mark` (of `markLength` characters), at
// most `limit` characters in all, so what follows a long padding is still there to read.
// Only the head and a window at the end are read.
std::string clipMiddle(const std::vector<std::string_view>& pieces, std::size_t limit, std::string_view mark,
                       std::size_t markLength);

} // namespace vetra
