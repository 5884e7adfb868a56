// Write streams: opened through the output policy, closed by renaming the temporary file over
// the target only when everything was written.
#include "host/temporary_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fault_injection.hpp"

namespace host::detail {
namespace {

// A design file is written as many records of a few dozen bytes. A write stream gathers them in
// a buffer of its own this large, so that a gear of many teeth costs one system call per 256 KiB
// rather than one per few kilobytes; the memory is the same whatever the size of the file.
constexpr std::size_t write_buffer_size = 256 * 1024;

}  // namespace

bool open_write_stream(const std::string& target, const std::string& mode, WriteStream& out,
                       std::string& reason) {
    auto held = std::make_unique<base::HoldWriteSignals>();
    auto output = std::make_unique<base::OutputFile>();
    const int fd = output->open(target);
    if (fd < 0) {
        const int error = errno;
        reason = output->reason();
        errno = error;
        return false;
    }
    std::FILE* stream = write_stream_over(fd, mode.c_str());
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        output->abandon();
        reason = std::strerror(error);
        errno = error;
        return false;
    }
    // Nothing has been written yet, so the buffer can still be changed; should stdio refuse it,
    // the stream keeps the buffer it has.
    out.buffer = std::make_unique_for_overwrite<char[]>(write_buffer_size);
    if (std::setvbuf(stream, out.buffer.get(), _IOFBF, write_buffer_size) != 0) out.buffer.reset();
    out.stream = stream;
    out.output = std::move(output);
    out.signals_held = std::move(held);
    return true;
}

int finish_write_stream(WriteStream& file) {
    int error = 0;
    errno = 0;
    if (std::fflush(file.stream) != 0) error = errno != 0 ? errno : EIO;
    if (error == 0 && std::ferror(file.stream)) error = EIO;
    errno = 0;
    if (std::fclose(file.stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    file.stream = nullptr;
    file.buffer.reset();
    file.signals_held.reset();
    if (error == 0 && file.output->finish() != 0) error = errno;
    if (error != 0) {
        file.output->abandon();
        errno = error;
        return -1;
    }
    return 0;
}

void abandon_write_stream(WriteStream& file) {
    if (file.stream != nullptr) std::fclose(file.stream);
    file.stream = nullptr;
    file.buffer.reset();
    file.signals_held.reset();
    if (file.output) file.output->abandon();
}

}  // namespace host::detail
