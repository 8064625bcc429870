// How many threads a large piece of work that splits into stretches (a long log read at start-up) is done
// on: one for each processor that the system runs at once, up to kMaxWorkThreads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

namespace muv {

inline constexpr size_t kMaxWorkThreads = 8;

// `asked` when it is not 0 (tests ask for more or fewer), else one for each processor, up to
// kMaxWorkThreads.
inline size_t WorkThreads(size_t asked = 0) {
    if (asked != 0) return asked;
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkThreads);
}

}  // namespace muv
