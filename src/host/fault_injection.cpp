// The fault-injection seam: an open that fails on demand, and a write stream that runs out of
// room after a byte budget while writing through the real descriptor.
#include "host/fault_injection.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace host {
namespace {

struct Faults {
    int opens_until_failure = 0;  // 0: disarmed
    long write_budget = -1;       // negative: disarmed
};

Faults& armed() {
    static Faults f;
    return f;
}

// A write stream that fails with ENOSPC once its byte budget is spent. It writes through the
// real descriptor, so what was written before the failure is really in the file.
struct LimitedWriter {
    int fd = -1;
    long remaining = 0;
};

ssize_t limited_write(void* cookie, const char* data, size_t size) {
    auto* writer = static_cast<LimitedWriter*>(cookie);
    size_t done = 0;
    while (done < size) {
        if (writer->remaining <= 0) {
            errno = ENOSPC;
            break;
        }
        size_t chunk = size - done;
        if (static_cast<unsigned long>(writer->remaining) < chunk) {
            chunk = static_cast<size_t>(writer->remaining);
        }
        const ssize_t n = ::write(writer->fd, data + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
        writer->remaining -= n;
    }
    // A short count marks the stream as failed.
    return static_cast<ssize_t>(done);
}

ssize_t limited_read(void* cookie, char* data, size_t size) {
    auto* writer = static_cast<LimitedWriter*>(cookie);
    return ::read(writer->fd, data, size);
}

int limited_seek(void* cookie, off64_t* offset, int whence) {
    auto* writer = static_cast<LimitedWriter*>(cookie);
    const off_t result = ::lseek(writer->fd, static_cast<off_t>(*offset), whence);
    if (result < 0) return -1;
    *offset = result;
    return 0;
}

int limited_close(void* cookie) {
    auto* writer = static_cast<LimitedWriter*>(cookie);
    const int result = ::close(writer->fd);
    delete writer;
    return result;
}

}  // namespace

namespace faults {
void fail_nth_open(int n) { armed().opens_until_failure = n > 0 ? n : 0; }
void fail_writes_after(long bytes) { armed().write_budget = bytes >= 0 ? bytes : -1; }
void reset() {
    fail_nth_open(0);
    fail_writes_after(-1);
}
}  // namespace faults

namespace detail {

bool injected_open_failure() {
    Faults& f = armed();
    return f.opens_until_failure > 0 && --f.opens_until_failure == 0;
}

std::FILE* write_stream_over(int fd, const char* mode) {
    if (armed().write_budget < 0) return ::fdopen(fd, mode);
    auto* writer = new LimitedWriter{fd, armed().write_budget};
    cookie_io_functions_t functions{limited_read, limited_write, limited_seek, limited_close};
    std::FILE* stream = ::fopencookie(writer, mode, functions);
    if (stream == nullptr) delete writer;
    return stream;
}

}  // namespace detail
}  // namespace host
