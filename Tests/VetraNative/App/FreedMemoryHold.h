#pragma once

namespace vetra::test {

// While one lives, memory given back through delete is kept instead of being handed out again,
// and goes back to the heap when the last one ends. An object made meanwhile never lands where
// one that died did, so a pointer left to a dead object cannot equal a live one by chance.
// It works only in a program that links FreedMemoryHold.cpp, which replaces the global new and
// delete (the plain forms; over-aligned ones keep the library's own).
class FreedMemoryHold {
public:
    FreedMemoryHold();
    ~FreedMemoryHold();
    FreedMemoryHold(const FreedMemoryHold&) = delete;
    FreedMemoryHold& operator=(const FreedMemoryHold&) = delete;
};

} // namespace vetra::test
