// Writing a file for the user: in place for devices and pipes, else through an exclusively
// created temporary file beside the file that is finally written, renamed over it when complete.
#include "base/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/signal_cleanup.hpp"

namespace base {
namespace {

std::string directory_of(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string base_of(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// `name` in the folder of `beside`: relative when `beside` has no folder part.
std::string in_folder_of(const std::string& beside, const std::string& name) {
    const auto slash = beside.rfind('/');
    if (slash == std::string::npos) return name;
    return beside.substr(0, slash + 1) + name;
}

// Whether `path` lies in a folder of open descriptors (/proc/self/fd, /dev/fd, /proc/PID/fd,
// /proc/PID/task/TID/fd): its entries are links the system makes to whatever each descriptor is
// open on, a pipe or socket included, whose text is no path.
bool in_descriptor_folder(const std::string& path) {
    char* real = ::realpath(directory_of(path).c_str(), nullptr);
    if (real == nullptr) return false;
    const std::string dir = real;
    std::free(real);
    std::size_t at = 0;
    auto skip = [&](const char* text) {
        const std::size_t n = std::strlen(text);
        if (dir.compare(at, n, text) != 0) return false;
        at += n;
        return true;
    };
    auto digits = [&] {
        const std::size_t start = at;
        while (at < dir.size() && dir[at] >= '0' && dir[at] <= '9') ++at;
        return at > start;
    };
    if (!skip("/proc/") || !digits()) return false;
    if (skip("/task/") && !digits()) return false;
    return skip("/fd") && at == dir.size();
}

// The stem of the temporary file's name: the target's own name, cut (at a character's start) so
// that ".STEM.XXXXXX" stays within what the folder allows for a name, for targets whose names
// are near that length.
std::string temporary_stem(const std::string& dir, const std::string& base) {
    long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    constexpr std::size_t added = 8;  // the leading dot, the dot and six random characters
    const std::size_t room =
        static_cast<std::size_t>(longest) > added ? static_cast<std::size_t>(longest) - added : 1;
    if (base.size() <= room) return base;
    std::size_t cut = room;
    // Not inside a UTF-8 sequence: its continuation bytes are 10xxxxxx.
    while (cut > 1 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    return base.substr(0, cut);
}

// The permissions a plain new file gets: 0666 less the umask. The umask is read from the
// process's status where the system tells it, since setting it to read it back would change it
// for a moment for every thread of the host's process.
mode_t new_file_permissions() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool names_folder(const std::string& name) {
    if (name.empty()) return false;
    if (name.back() == '/') return true;
    const std::string base = base_of(name);
    return base == "." || base == "..";
}

std::string folder_refusal(const std::string& name, bool is_there) {
    return is_there ? name + " is a folder" : "the name " + name + " names a folder, not a file";
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool same_output_target(const std::string& a, const std::string& b) {
    std::string first, second;
    int error = 0;
    if (!follow_links(a, first, error) || !follow_links(b, second, error)) return false;
    struct stat first_info {};
    struct stat second_info {};
    const bool first_there = ::stat(first.c_str(), &first_info) == 0;
    const bool second_there = ::stat(second.c_str(), &second_info) == 0;
    if (first_there || second_there) {
        return first_there && second_there && S_ISREG(first_info.st_mode) &&
               first_info.st_dev == second_info.st_dev && first_info.st_ino == second_info.st_ino;
    }
    // Neither is there yet: one file when one folder would hold both under one name.
    struct stat first_dir {};
    struct stat second_dir {};
    return base_of(first) == base_of(second) &&
           ::stat(directory_of(first).c_str(), &first_dir) == 0 &&
           ::stat(directory_of(second).c_str(), &second_dir) == 0 &&
           first_dir.st_dev == second_dir.st_dev && first_dir.st_ino == second_dir.st_ino;
}

bool follow_links(const std::string& name, std::string& followed, int& error) {
    followed = name;
    // As many links as the system itself follows before it gives up with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(followed.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        std::vector<char> text(
            static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(followed.c_str(), text.data(), text.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        const std::string link(text.data(), static_cast<std::size_t>(length));
        if (in_descriptor_folder(followed)) {
            // A descriptor's link: followed to the file it is open on when its text names that
            // very file; a pipe, socket or removed file is the descriptor's own, written through
            // the link itself.
            struct stat through {};
            struct stat named {};
            const bool same = !link.empty() && link[0] == '/' &&
                              ::stat(followed.c_str(), &through) == 0 &&
                              ::stat(link.c_str(), &named) == 0 && through.st_dev == named.st_dev &&
                              through.st_ino == named.st_ino;
            if (!same) return true;
        }
        followed = !link.empty() && link[0] == '/' ? link : in_folder_of(followed, link);
    }
    error = ELOOP;
    return false;
}

bool names_descriptor(const std::string& name) {
    std::string hop = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(hop.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
        if (in_descriptor_folder(hop)) return true;
        std::vector<char> text(
            static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(hop.c_str(), text.data(), text.size());
        if (length < 0) return false;
        const std::string link(text.data(), static_cast<std::size_t>(length));
        hop = !link.empty() && link[0] == '/' ? link : in_folder_of(hop, link);
    }
    return false;
}

OutputFile::~OutputFile() { abandon(); }

int OutputFile::fail(int error, std::string reason) {
    reason_ = std::move(reason);
    errno = error;
    return -1;
}

int OutputFile::open(const std::string& name) {
    abandon();
    in_place_ = false;
    reason_.clear();
    int error = 0;
    if (!follow_links(name, target_, error)) return fail(error, std::strerror(error));

    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if ((exists && S_ISDIR(info.st_mode)) || names_folder(name)) {
        return fail(EISDIR, folder_refusal(name, exists && S_ISDIR(info.st_mode)));
    }
    if (exists && (!S_ISREG(info.st_mode) || in_descriptor_folder(target_))) {
        // A device or a pipe, or a file known only through a descriptor: written in place. A
        // pipe is opened without waiting, which would be for ever when no program reads it.
        const int flags =
            O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (S_ISREG(info.st_mode) ? O_TRUNC : 0);
        const int fd = ::open(target_.c_str(), flags);
        if (fd < 0) {
            const int open_error = errno;
            if (open_error == ENXIO && S_ISFIFO(info.st_mode)) {
                return fail(open_error, "no program is reading the pipe " + target_);
            }
            return fail(open_error, std::strerror(open_error));
        }
        // The writes themselves wait for the reader as ever.
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
            const int fcntl_error = errno;
            ::close(fd);
            return fail(fcntl_error, std::strerror(fcntl_error));
        }
        in_place_ = true;
        return fd;
    }
    // Refuse what opening the file itself would refuse, before anything is written.
    if (exists && ::access(target_.c_str(), W_OK) != 0) return fail(errno, std::strerror(errno));

    const std::string dir = directory_of(target_);
    struct stat dir_info {};
    if (::stat(dir.c_str(), &dir_info) != 0) {
        const int dir_error = errno;
        if (dir_error == ENOENT) return fail(ENOENT, "the folder " + dir + " does not exist");
        return fail(dir_error,
                    "cannot look into the folder " + dir + ": " + std::strerror(dir_error));
    }
    if (!S_ISDIR(dir_info.st_mode)) return fail(ENOTDIR, dir + " is not a folder");

    const std::string pattern =
        in_folder_of(target_, "." + temporary_stem(dir, base_of(target_)) + ".XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = -1;
    {
        // No interrupting signal between the creation of the file and its noting.
        const HoldCleanupSignals hold;
        // mkstemp creates the file exclusively: a name already there, a link included, is never
        // opened, and two writers of one target never share a temporary file.
        fd = ::mkostemp(buffer.data(), O_CLOEXEC);
        if (fd >= 0) signal_slot_ = remove_on_signal(buffer.data());
    }
    if (fd < 0) {
        const int make_error = errno;
        return fail(make_error, "cannot create a temporary file in the folder " + dir + ": " +
                                    std::strerror(make_error));
    }
    temporary_ = buffer.data();
    // The new file keeps the owner and group of the file it replaces where the system lets it
    // (only root may give a file away; an owner may pass it to a group of its own), else it is
    // the writer's, as any new file.
    if (exists && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
        [[maybe_unused]] const int kept_group = ::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    }
    // The new file gets the permissions of the file it replaces, else those of a plain new file;
    // never set-user-ID, set-group-ID or sticky bits, which new contents must not inherit. Set
    // after the owner, whose change may clear bits.
    const mode_t mode = exists ? (info.st_mode & 0777) : new_file_permissions();
    if (::fchmod(fd, mode) != 0) {
        const int chmod_error = errno;
        ::close(fd);
        abandon();
        return fail(chmod_error, std::strerror(chmod_error));
    }
    return fd;
}

int OutputFile::finish() {
    if (temporary_.empty()) return 0;
    // Renaming over an existing file makes some file systems (ext4 with its default
    // auto_da_alloc) write the new file's data out inside the rename, tens of milliseconds for
    // a large file. Exchanging the two names and then removing the old file, which is then
    // under the temporary name, leaves a whole file, old or new, under the target's name at
    // every moment as the rename does, without that wait. Where the names cannot be exchanged
    // (no file to replace, a system without the call), the rename does it.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) ==
        0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        forget_on_signal(signal_slot_);
        signal_slot_ = -1;
        return 0;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        abandon();
        return fail(error, std::strerror(error));
    }
    temporary_.clear();
    forget_on_signal(signal_slot_);
    signal_slot_ = -1;
    return 0;
}

void OutputFile::abandon() {
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    forget_on_signal(signal_slot_);
    signal_slot_ = -1;
}

}  // namespace base
