// Opening files along DSNPath and the table of every stream opened: read streams, and write
// streams that replace their target only when complete. The table also remembers which files a
// run has read, so that no output of the run replaces one of them.
#include "host/stream_table.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/file_name.hpp"
#include "base/output_file.hpp"
#include "base/signal_cleanup.hpp"
#include "host/fault_injection.hpp"
#include "host/file_lookup.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"
#include "host/paths.hpp"
#include "host/temporary_file.hpp"

namespace host {
namespace {

constexpr std::size_t max_name_length = base::max_file_name_length;

struct OpenFile {
    std::FILE* stream = nullptr;
    std::string target;           // the file the user sees: read from, or written when complete
    detail::WriteStream writing;  // write streams only
};

struct FileRead {
    dev_t device;
    ino_t inode;
    std::string name;
};

struct FileTable {
    std::vector<OpenFile> open;  // in the order opened
    std::vector<FileRead> read;  // by this run
    std::string last_error;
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

// Takes a stream's entry out of the table; what it owns lives on in the result.
OpenFile take(std::FILE* stream) {
    auto& open = table().open;
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->stream == stream) {
            OpenFile file = std::move(*it);
            open.erase(it);
            return file;
        }
    }
    return {};
}

// The mode without the text marker 't', which stdio does not know.
std::string stdio_mode(const char* mode) {
    std::string result;
    for (const char* p = mode; *p != '\0'; ++p) {
        if (*p != 't') result += *p;
    }
    return result;
}

// The length of a name and the limit, as a message says them. The limit counts bytes; a name of
// plain ASCII has as many characters, and is told in characters alone, as the user counts them.
// Any other name is told in both (a UTF-8 letter such as "ä" takes two bytes).
std::string told_length(const std::string& name) {
    std::size_t characters = 0;
    for (const char c : name) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;  // not a continuation
    }
    const bool plain = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string text = std::to_string(characters) + " characters";
    if (!plain) text += " (" + std::to_string(name.size()) + " bytes)";
    text += ", more than the " + std::to_string(max_name_length);
    return text + (plain ? " a file name may have" : " bytes a file name may have");
}

int fail(const std::string& reason, int error) {
    table().last_error = reason;
    errno = error;
    return 1;
}

int fail_errno(int error) { return fail(std::strerror(error), error); }

void note_file_read(std::FILE* stream, const std::string& name) {
    struct stat info {};
    if (::fstat(::fileno(stream), &info) != 0) return;
    table().read.push_back({info.st_dev, info.st_ino, name});
}

// Whether `path` is there and is neither a plain file nor a folder (a device, a pipe), or is a
// link to an open descriptor (/dev/stdout, /proc/self/fd/N), whatever that is open on.
bool names_device(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) || base::names_descriptor(path);
}

// The name completed for writing. The user's own name of a device or pipe (/dev/null) is
// written as it stands: completed, it would make a plain file beside the device.
std::string completed_to_write(const std::string& name, const char* path_key,
                               const char* default_extension, int flags) {
    const std::string completed = detail::complete_name(name, default_extension, flags);
    if (flags == 0 && completed != name && names_device(detail::file_to_write(name, path_key))) {
        return name;
    }
    return completed;
}

int open_file(std::FILE** stream, char name_out[100], const std::string& name, const char* path_key,
              const char* default_extension, const char* mode, int flags, bool injected_failure) {
    if (mode == nullptr || *mode == '\0') return fail("no open mode given", EINVAL);
    if (name.find_first_not_of(" \t") == std::string::npos) {
        return fail("no file name given", ENOENT);
    }
    const bool writing = mode[0] == 'w';
    // "out/", "." or "/" would be completed to a hidden ".dsn" inside the folder.
    if (writing && base::names_folder(name)) {
        return fail(
            base::folder_refusal(name, detail::is_directory(detail::file_to_write(name, path_key))),
            EISDIR);
    }
    const std::string completed = writing
                                      ? completed_to_write(name, path_key, default_extension, flags)
                                      : detail::complete_name(name, default_extension, flags);
    if (name_out != nullptr) {
        const std::size_t n = std::min(completed.size(), max_name_length);
        std::memcpy(name_out, completed.data(), n);
        name_out[n] = '\0';
    }
    if (completed.size() > max_name_length) {
        // A name that its extension made too long is shown as completed, so that the count
        // matches the name it is told of.
        const std::string which = completed == name ? "" : " \"" + completed + "\"";
        return fail("the name" + which + " has " + told_length(completed), ENAMETOOLONG);
    }
    if (injected_failure) return fail_errno(EACCES);

    const std::string open_mode = stdio_mode(mode);
    OpenFile file;
    if (writing) {
        file.target = detail::file_to_write(completed, path_key);
        std::string reason;
        if (!detail::open_write_stream(file.target, open_mode, file.writing, reason)) {
            return fail(reason, errno);
        }
        file.stream = file.writing.stream;
    } else {
        std::string reason;
        if (!detail::find_file_to_read(completed, path_key, file.target, reason)) {
            return fail(reason, errno);
        }
        file.stream = std::fopen(file.target.c_str(), open_mode.c_str());
        if (file.stream == nullptr) return fail_errno(errno);
        note_file_read(file.stream, file.target);
    }

    FileTable& t = table();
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
    const bool injected_failure = detail::injected_open_failure();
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
    if (find(stream) == nullptr) {
        if (is_standard_stream(stream)) {  // the host's own, never closed from here
            errno = EINVAL;
            return -1;
        }
        return std::fclose(stream) == 0 ? 0 : -1;
    }
    OpenFile file = take(stream);
    if (!file.writing.output) return std::fclose(stream) == 0 ? 0 : -1;
    return detail::finish_write_stream(file.writing);
}

void discard_host_file(std::FILE* stream) {
    if (stream == nullptr) return;
    if (find(stream) == nullptr) {
        if (!is_standard_stream(stream)) std::fclose(stream);
        return;
    }
    OpenFile file = take(stream);
    if (file.writing.output) {
        detail::abandon_write_stream(file.writing);
    } else {
        std::fclose(stream);
    }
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

std::string host_file_written(std::FILE* stream) {
    const OpenFile* file = stream != nullptr ? find(stream) : nullptr;
    return file != nullptr && file->writing.output ? file->writing.output->target() : std::string{};
}

std::string host_file_read_as(std::FILE* stream) {
    const OpenFile* file = stream != nullptr ? find(stream) : nullptr;
    if (file == nullptr || !file->writing.output) return {};
    struct stat info {};
    if (::stat(file->writing.output->target().c_str(), &info) != 0) return {};
    for (const FileRead& read : table().read) {
        if (read.device == info.st_dev && read.inode == info.st_ino) return read.name;
    }
    return {};
}

bool host_file_replaces_lookup(std::FILE* stream, const char* name, const char* path_key) {
    const OpenFile* file = stream != nullptr ? find(stream) : nullptr;
    if (file == nullptr || !file->writing.output || name == nullptr) return false;
    std::string found, reason;
    const int saved = errno;
    const bool there = detail::find_file_to_read(name, path_key, found, reason);
    errno = saved;
    struct stat target {
    }, read{};
    return there && ::stat(file->writing.output->target().c_str(), &target) == 0 &&
           ::stat(found.c_str(), &read) == 0 && target.st_dev == read.st_dev &&
           target.st_ino == read.st_ino;
}

FileToWrite host_file_to_write(const char* name, const char* path_key,
                               const char* default_extension, int flags) {
    FileToWrite file;
    file.name = completed_to_write(name != nullptr ? name : "", path_key, default_extension, flags);
    file.path = detail::file_to_write(file.name, path_key);
    return file;
}

bool host_files_to_write_collide(const FileToWrite& a, const FileToWrite& b) {
    return base::same_output_target(a.path, b.path);
}

std::string name_too_long_text(const std::string& name) {
    return "The file name \"" + name + "\" has " + told_length(name) + ".";
}

void remove_temporaries_on_signals() { base::install_signal_cleanup(); }

namespace detail {
void forget_files_read() { table().read.clear(); }
}  // namespace detail

}  // namespace host
