#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vetra {

// Memory a closed view no longer needs, handed back to the system. Main thread, but for the
// file pages, which any thread may hand back.
namespace GiveBack {

// Hands the heap's free pages back to the system, in every arena: what a burst of large
// temporary pictures (a blur, a frame's scratch images) left free between blocks still in
// use, which glibc keeps for the next allocation unless asked.
void heap();

// Empties Qt's pixmap cache and hands the heap's free pages back to the system; the caller
// has let its own pictures go first.
void now();

// Lets the pages the process has read from its program and library files (code and constant
// data in mappings that cannot be written and that no write has copied) leave its resident
// set. They stay in the system's file cache as before, so the next touch of one maps it back
// without a read; what stays in use comes back, what only a past run of work touched does
// not. Returns the resident bytes let go.
std::size_t filePages();
// The same for the mappings of the files `which` names (by path) alone.
std::size_t filePages(const std::function<bool(std::string_view path)>& which);

// Lets the pages of the segments the program and its libraries map for reading alone (their
// code and constant data) leave the resident set, without reading the process's mapping list:
// what a start ran through once (the libraries' own start, the pill's first layout) goes, and
// what runs again comes back from the file cache. A segment holding a page a write copied (a
// debugger's breakpoint, an object whose code the loader relocated) is left whole, and a
// library being loaded on another thread meanwhile is not touched. Returns the resident bytes
// let go. Any thread.
std::size_t loadedPages();

// Lets the whole pages inside [data, data + size) leave the resident set, when they lie in a
// segment of the program or a library that is mapped for reading alone (its constant data,
// where the resources it carries lie): data read through once (a font registered, a picture
// decoded) comes back from the file cache only where it is read again. Anything else (the
// heap, a segment the loader wrote) is left alone. Returns the bytes let go. Any thread.
std::size_t constPages(const void* data, std::size_t size);

// The paths of the files mapped into the process now, for telling later which files a piece
// of work brought in.
std::vector<std::string> mappedFiles();

} // namespace GiveBack

} // namespace vetra
