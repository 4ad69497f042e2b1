#pragma once

#include <cstddef>

namespace chisq {

// How far past `out` shortestNumber may write, though its text is at most 24 characters: it lays
// the digits out with copies of a fixed size and lets the text that follows overwrite the rest.
inline constexpr size_t shortestNumberRoom = 40;

// The text that std::to_chars(out, end, value) writes for a finite value: the fewest digits that
// read back as the same double (the nearest such when several have as few), in fixed or in
// scientific form, whichever is shorter, fixed on a tie. Returns the end of the text.
char* shortestNumber(char* out, double value);

} // namespace chisq
