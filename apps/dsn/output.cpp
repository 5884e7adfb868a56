// The dsn tool's writing of outputs through the output policy shared with cogmaker.
#include "output.hpp"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "base/output_file.hpp"
#include "base/signal_cleanup.hpp"

namespace dsn_tool {

// An earlier print may have failed and left nothing for fflush to report, so the stream's sticky
// error flag is tested as well.
bool finish_stdout() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "dsn: cannot write to standard output\n");
        return false;
    }
    return true;
}

bool write_output(const std::string& out, const std::function<std::string(std::FILE*)>& write) {
    if (out == "-") {
        std::string problem = write(stdout);
        if (!problem.empty()) {
            std::fprintf(stderr, "dsn: cannot write to standard output: %s\n", problem.c_str());
            return false;
        }
        return finish_stdout();
    }
    base::OutputFile file;
    const int fd = file.open(out);
    if (fd < 0) {
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), file.reason().c_str());
        return false;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        // Saved first, because close and abandon may overwrite errno before the message is made.
        const int error = errno;
        ::close(fd);
        file.abandon();
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), std::strerror(error));
        return false;
    }
    // From the first write to the close, a write fails with "Broken pipe" or "File too large"
    // where SIGPIPE or SIGXFSZ would end dsn without a word.
    const base::HoldWriteSignals hold;
    std::string problem;
    try {
        errno = 0;
        problem = write(stream);
        // Catches a failed write that the callback did not report; if errno is still 0, EIO stands
        // in, so that the failure has a text and is not taken for success.
        if (problem.empty() && std::ferror(stream)) problem = std::strerror(errno ? errno : EIO);
    } catch (...) {
        std::fclose(stream);
        file.abandon();
        throw;
    }
    errno = 0;
    // fclose stands first in the condition so that the stream is closed even after a failed write.
    // It also flushes the last buffered bytes, so a full disk may show only here; an earlier
    // problem keeps its own message.
    if (std::fclose(stream) != 0 && problem.empty()) problem = std::strerror(errno ? errno : EIO);
    // finish runs only after a clean write and close, so a cut-short file is not put in place.
    if (problem.empty() && file.finish() != 0) problem = std::strerror(errno);
    if (!problem.empty()) {
        file.abandon();
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), problem.c_str());
        return false;
    }
    return true;
}

bool output_is_input(const std::string& out, const std::string& in) {
    // Standard output is ruled out first, so "-" is not compared as a file name.
    if (out == "-" || !base::same_file(out, in)) return false;
    std::fprintf(stderr,
                 "dsn: cannot write %s: it is the same file as the design file %s being read\n",
                 out.c_str(), in.c_str());
    return true;
}

}  // namespace dsn_tool
