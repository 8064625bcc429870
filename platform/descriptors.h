// Descriptors that libraries open without close-on-exec (a socket pair made to wake a waiting thread, a
// resolver's pipe) would otherwise stay open in every program MUV starts, for as long as that runs.
#pragma once

namespace muv {

// Marks every descriptor from `first` on close-on-exec: one call on kernels that have close_range with
// CLOSE_RANGE_CLOEXEC (5.11 and later), a walk over /proc/self/fd otherwise. The descriptors themselves
// stay open in MUV. False when neither way worked.
bool KeepDescriptorsFromChildren(int first = 3);

// The same for one descriptor.
void KeepDescriptorFromChildren(int fd);

}  // namespace muv
