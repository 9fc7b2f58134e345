#pragma once

// A serial line played from a fuzz input, in place of the platform's port:
// what the phone left on the line before a command is there at once; its
// answer becomes readable when the next command is written. Reads come in
// chunks of varying size, as from a real UART. When everything has been read
// the port fails at once (the phone was unplugged): a run never waits.

#include <cstddef>
#include <cstdint>
#include <string>

namespace FakeLine {

// `stale` is readable at once, `answer` after the first write; `chunkSeed`
// picks the chunk sizes.
void load(std::string stale, std::string answer, std::uint8_t chunkSeed);
// Everything written since load().
const std::string& written();
// Bytes not read yet, released or not.
std::size_t unread();

} // namespace FakeLine
