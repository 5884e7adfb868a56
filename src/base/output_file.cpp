// Writing a file for the user: in place for devices and pipes, else through an exclusively
// created temporary file beside the file that is finally written, renamed over it when complete.
#include "base/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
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

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
        followed = !link.empty() && link[0] == '/' ? link : in_folder_of(followed, link);
    }
    error = ELOOP;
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
    if (exists && S_ISDIR(info.st_mode)) return fail(EISDIR, std::strerror(EISDIR));
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a pipe: written in place. Opening a pipe waits for its reader.
        const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return fail(errno, std::strerror(errno));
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

    const std::string pattern = in_folder_of(target_, "." + base_of(target_) + ".XXXXXX");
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
    // The new file gets the permissions of the file it replaces, else those of a plain new file;
    // never set-user-ID, set-group-ID or sticky bits, which new contents must not inherit.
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
