// Write streams of the host: a stdio stream over a file opened by the output policy (a temporary
// file beside the target, renamed over it when complete; a device or pipe in place), with a
// large buffer of its own.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "base/output_file.hpp"
#include "base/signal_cleanup.hpp"

namespace host::detail {

struct WriteStream {
    std::FILE* stream = nullptr;
    std::unique_ptr<base::OutputFile> output;
    std::unique_ptr<char[]> buffer;  // the stream's buffer, freed only after fclose
    // SIGPIPE and SIGXFSZ held back from the open to the close, so that every write of the
    // stream, however it is buffered, fails with EPIPE or EFBIG rather than ending the process.
    std::unique_ptr<base::HoldWriteSignals> signals_held;
};

// Opens `target` for writing with stdio `mode`. Returns false with errno and `reason` set.
bool open_write_stream(const std::string& target, const std::string& mode, WriteStream& out,
                       std::string& reason);

// Flushes, checks the stream's error state, closes it and puts the file in place. Returns 0, or
// -1 with errno set; the target is then left as it was.
int finish_write_stream(WriteStream& file);

// Closes the stream and throws away what was written to it.
void abandon_write_stream(WriteStream& file);

}  // namespace host::detail
