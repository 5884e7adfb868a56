// Opening files along DSNPath, writing through a temporary file renamed over the target when
// complete, tracking every stream opened, the fault-injection seam and the design-file header.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/front_end.hpp"
#include "host/host.hpp"
#include "host/paths.hpp"

namespace host {
namespace {

constexpr std::size_t max_name_length = 99;

// A design file is written as many records of a few dozen bytes. A write stream gathers them in
// a buffer of its own this large, so that a gear of many teeth costs one system call per 256 KiB
// rather than one per few kilobytes; the memory is the same whatever the size of the file.
constexpr std::size_t write_buffer_size = 256 * 1024;

// A write stream that fails with ENOSPC once its byte budget is spent. It writes through the
// real descriptor, so what was written before the failure is really in the temporary file.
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

struct OpenFile {
    std::FILE* stream = nullptr;
    std::string target;     // the file the user sees: read from, or renamed to when complete
    std::string temporary;  // write streams: the file written until the rename; else empty
    std::unique_ptr<char[]> buffer;  // write streams: the stream's buffer, freed after fclose
};

struct FileTable {
    std::vector<OpenFile> open;  // in the order opened
    std::string last_error;
    int opens_until_failure = 0;  // 0: disarmed
    long write_budget = -1;       // negative: disarmed
};

// Never destroyed: a process may end with streams still open, and the C library flushes them
// after static objects are gone, so their buffers must outlive every destructor.
FileTable& table() {
    static FileTable* t = new FileTable;
    return *t;
}

OpenFile* find(std::FILE* stream) {
    for (OpenFile& file : table().open) {
        if (file.stream == stream) return &file;
    }
    return nullptr;
}

bool is_standard_stream(std::FILE* stream) {
    return stream == stdin || stream == stdout || stream == stderr;
}

void forget(std::FILE* stream) {
    auto& open = table().open;
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->stream == stream) {
            open.erase(it);
            return;
        }
    }
}

// The permissions a plain fopen would give: those of the file it replaces, else 0666 less the
// umask.
mode_t permissions_for(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The mode without the text marker 't', which stdio does not know.
std::string stdio_mode(const char* mode) {
    std::string result;
    for (const char* p = mode; *p != '\0'; ++p) {
        if (*p != 't') result += *p;
    }
    return result;
}

int fail(const std::string& reason, int error) {
    table().last_error = reason;
    errno = error;
    return 1;
}

int fail_errno(int error) { return fail(std::strerror(error), error); }

// Opens the temporary file beside `target`; returns its stream or null with errno set.
std::FILE* open_temporary(const std::string& target, const std::string& mode,
                          std::string& temporary, std::unique_ptr<char[]>& stream_buffer) {
    const std::string dir = detail::directory_part(target);
    std::string pattern = detail::join_directory(dir.empty() ? "." : dir,
                                                 "." + detail::base_name(target) + ".XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) return nullptr;
    temporary = buffer.data();
    if (::fchmod(fd, permissions_for(target)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        return nullptr;
    }

    std::FILE* stream = nullptr;
    if (table().write_budget >= 0) {
        auto* writer = new LimitedWriter{fd, table().write_budget};
        cookie_io_functions_t functions{limited_read, limited_write, limited_seek, limited_close};
        stream = ::fopencookie(writer, mode.c_str(), functions);
        if (stream == nullptr) delete writer;
    } else {
        stream = ::fdopen(fd, mode.c_str());
    }
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        return nullptr;
    }
    // Nothing has been written yet, so the buffer can still be changed; should stdio refuse it,
    // the stream keeps the buffer it has.
    stream_buffer = std::make_unique_for_overwrite<char[]>(write_buffer_size);
    if (std::setvbuf(stream, stream_buffer.get(), _IOFBF, write_buffer_size) != 0) {
        stream_buffer.reset();
    }
    return stream;
}

int open_file(std::FILE** stream, char name_out[100], const std::string& name, const char* path_key,
              const char* default_extension, const char* mode, int flags, bool injected_failure) {
    if (mode == nullptr || *mode == '\0') return fail("no open mode given", EINVAL);
    if (name.find_first_not_of(" \t") == std::string::npos) {
        return fail("no file name given", ENOENT);
    }
    const std::string completed = detail::complete_name(name, default_extension, flags);
    if (name_out != nullptr) {
        const std::size_t n = std::min(completed.size(), max_name_length);
        std::memcpy(name_out, completed.data(), n);
        name_out[n] = '\0';
    }
    if (completed.size() > max_name_length) {
        return fail("file name longer than 99 characters", ENAMETOOLONG);
    }

    FileTable& t = table();
    if (injected_failure) return fail_errno(EACCES);

    const bool writing = mode[0] == 'w';
    std::string target = completed;
    if (!detail::has_directory_part(completed)) {
        const auto dirs = detail::path_directories(path_key);
        target = detail::join_directory(dirs.front(), completed);
        if (!writing) {
            for (const std::string& dir : dirs) {
                const std::string candidate = detail::join_directory(dir, completed);
                if (::access(candidate.c_str(), F_OK) == 0) {
                    target = candidate;
                    break;
                }
            }
        }
    }

    const std::string open_mode = stdio_mode(mode);
    OpenFile file;
    file.target = target;
    if (detail::is_directory(target)) return fail_errno(EISDIR);
    if (writing) {
        // Refuse what a plain fopen would refuse, before anything is written.
        if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
            return fail_errno(errno);
        }
        file.stream = open_temporary(target, open_mode, file.temporary, file.buffer);
    } else {
        file.stream = std::fopen(target.c_str(), open_mode.c_str());
    }
    if (file.stream == nullptr) return fail_errno(errno);

    t.open.push_back(std::move(file));
    *stream = t.open.back().stream;
    t.last_error.clear();
    return 0;
}

}  // namespace

int open_host_file(std::FILE** stream, char name_out[100], const char* name, const char* path_key,
                   const char* default_extension, const char* mode, int flags) {
    // `name` may be the very buffer that receives the completed name.
    const std::string asked = name != nullptr ? name : "";
    const std::string mode_text = mode != nullptr ? mode : "";
    if (stream != nullptr) *stream = nullptr;
    // Every call counts towards an injected failure, whatever else goes wrong with it.
    FileTable& t = table();
    const bool injected_failure = t.opens_until_failure > 0 && --t.opens_until_failure == 0;
    int result = 0;
    if (stream == nullptr) {
        result = fail("no stream to fill", EINVAL);
    } else {
        result = open_file(stream, name_out, asked, path_key, default_extension, mode, flags,
                           injected_failure);
    }
    const int saved = errno;
    front_end().file_opened(asked, mode_text, result);
    errno = saved;
    return result;
}

const std::string& last_open_error() { return table().last_error; }

void report_host_file_error(const char* name) {
    const std::string shown = name != nullptr ? name : "";
    std::string reason = table().last_error;
    if (reason.empty()) reason = "the file could not be opened";
    show_error_box(("Unable to open file \"" + shown + "\": " + reason).c_str(), "File Open Error");
}

int close_host_file(std::FILE* stream) {
    if (stream == nullptr) {
        errno = EINVAL;
        return -1;
    }
    OpenFile* found = find(stream);
    if (found == nullptr) {
        if (is_standard_stream(stream)) {  // the host's own, never closed from here
            errno = EINVAL;
            return -1;
        }
        return std::fclose(stream) == 0 ? 0 : -1;
    }
    // Moved out: the buffer lives on in `file` until the stream is closed.
    const OpenFile file = std::move(*found);
    forget(stream);

    if (file.temporary.empty()) return std::fclose(stream) == 0 ? 0 : -1;

    int error = 0;
    errno = 0;
    if (std::fflush(stream) != 0) error = errno != 0 ? errno : EIO;
    if (error == 0 && std::ferror(stream)) error = EIO;
    errno = 0;
    if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error == 0 && std::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(file.temporary.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

void discard_host_file(std::FILE* stream) {
    if (stream == nullptr) return;
    OpenFile* found = find(stream);
    if (found == nullptr) {
        if (!is_standard_stream(stream)) std::fclose(stream);
        return;
    }
    // Moved out: the buffer lives on in `file` until the stream is closed.
    const OpenFile file = std::move(*found);
    forget(stream);
    std::fclose(stream);
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}

void close_host_files() {
    const int saved = errno;
    while (!table().open.empty()) discard_host_file(table().open.front().stream);
    errno = saved;
}

std::string host_file_target(std::FILE* stream) {
    const OpenFile* file = stream != nullptr ? find(stream) : nullptr;
    return file != nullptr ? file->target : std::string{};
}

int write_design_header(const char* text1, const char* text2, const char* name, const char* version,
                        std::FILE* stream) {
    if (stream == nullptr) {
        errno = EINVAL;
        return -1;
    }
    static const unsigned char magic[8] = {0x43, 0x4D, 0x4B, 0x44, 0x53, 0x4E, 0x1A, 0x0A};
    std::vector<unsigned char> bytes(magic, magic + 8);
    auto put16 = [&bytes](std::size_t value) {
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    };
    put16(1);  // format version
    put16(0);  // header length, filled in below
    for (const char* text : {name, version, text1, text2}) {
        const std::size_t length = text != nullptr ? std::strlen(text) : 0;
        put16(length);
        bytes.insert(bytes.end(), text, text + length);
        if (bytes.size() > 0xFFFF) {  // the header length is a 16-bit field
            errno = EINVAL;
            return -1;
        }
    }
    bytes[10] = static_cast<unsigned char>(bytes.size() & 0xFF);
    bytes[11] = static_cast<unsigned char>((bytes.size() >> 8) & 0xFF);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return -1;
    return std::ferror(stream) ? -1 : 0;
}

namespace faults {
void fail_nth_open(int n) { table().opens_until_failure = n > 0 ? n : 0; }
void fail_writes_after(long bytes) { table().write_budget = bytes >= 0 ? bytes : -1; }
void reset() {
    fail_nth_open(0);
    fail_writes_after(-1);
}
}  // namespace faults

}  // namespace host
