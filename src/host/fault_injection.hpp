// Fault injection for tests: the seam through which file opening and writing are made to fail.
#pragma once

#include <cstdio>

namespace host {

namespace faults {
// The n-th open_host_file call from now on (1 = the next) fails as if the file could not be
// opened (errno EACCES). 0 disarms.
void fail_nth_open(int n);
// Write streams opened from now on fail with ENOSPC once `bytes` bytes have been written to them.
// A negative value disarms.
void fail_writes_after(long bytes);
// Disarms everything.
void reset();
}  // namespace faults

namespace detail {
// Counts one open_host_file call; true when it is the one that must fail.
bool injected_open_failure();
// A write stream over `fd` with stdio `mode`: a plain one, or one that runs out of room when
// fail_writes_after is armed. Null with errno set on failure (the descriptor is then not closed).
std::FILE* write_stream_over(int fd, const char* mode);
}  // namespace detail

}  // namespace host
