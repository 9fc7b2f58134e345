#pragma once

// A serial line played from a fuzz input, in place of the platform's port:
// what the phone left on the line before a command is there at once; its
// answer becomes readable when the next command is written. Reads come in
// chunks of varying size, as from a real UART. When everything has been read
// the port fails at once (the phone was unplugged): a run never waits.
//
// With pauses on, a 0xFF byte and the byte after it stop the line there:
// what follows arrives after that byte times 20 ms of silence, or, for a 0,
// only once another command has been written (an answer so late that it
// meets the next command). Time runs on a clock of the line's own: the
// monotonic clock the port's deadlines read moves on by what each silent
// wait asked for, so a time-out costs no real time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace FakeLine {

// `stale` is readable at once, `answer` after the first write; `chunkSeed`
// picks the chunk sizes.
void load(const std::string& stale, const std::string& answer, std::uint8_t chunkSeed, bool pauses = false);
// Everything written since load().
const std::string& written();
// Bytes not read yet, released or not.
std::size_t unread();

} // namespace FakeLine
