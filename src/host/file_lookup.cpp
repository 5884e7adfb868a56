// Looking a file name up along the path key's folders.
#include "host/file_lookup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/paths.hpp"

namespace host::detail {

bool find_file_to_read(const std::string& name, const char* path_key, std::string& path,
                       std::string& reason) {
    // A name with a folder part never consults the path. Only a folder is refused here; a missing
    // or unreadable file still gives true, so true does not promise that opening will succeed.
    if (has_directory_part(name)) {
        if (is_directory(name)) {
            reason = std::strerror(EISDIR);
            errno = EISDIR;
            return false;
        }
        path = name;
        return true;
    }
    // What was passed over, for the message when nothing usable is found.
    std::string passed_over;
    std::string missing_folders;  // folders of the path that are not there, for the message
    int first_error = 0;
    for (const std::string& dir : path_directories(path_key)) {
        if (!is_directory(dir)) {
            missing_folders += (missing_folders.empty() ? "" : ", ") + dir;
            continue;
        }
        const std::string candidate = join_directory(dir, name);
        struct stat info {};
        int error = 0;
        std::string why;
        if (::stat(candidate.c_str(), &info) != 0) {
            // Nothing of that name is here, so the folder leaves no trace in first_error; other
            // stat failures are recorded as obstacles.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            error = errno;
            why = std::strerror(error);
        } else if (S_ISDIR(info.st_mode)) {
            error = EISDIR;
            why = std::strerror(EISDIR);
        } else if (!S_ISREG(info.st_mode)) {
            error = EINVAL;
            why = "not a plain file";
        } else if (::access(candidate.c_str(), R_OK) != 0) {
            error = errno;
            why = std::strerror(error);
        } else {
            path = candidate;
            return true;
        }
        // The earliest obstacle decides errno, while the text gathers all of them: an unreadable
        // a/x and then a folder b/x give EACCES and "a/x: ...; b/x: ...".
        if (first_error == 0) first_error = error;
        if (!passed_over.empty()) passed_over += "; ";
        passed_over += candidate == name ? why : candidate + ": " + why;
    }
    // Zero means no folder held anything of that name. Missing folders are named only in this
    // case.
    if (first_error == 0) {
        reason = std::strerror(ENOENT);
        if (!missing_folders.empty()) reason += " (no folder " + missing_folders + ")";
        errno = ENOENT;
    } else {
        reason = passed_over;
        errno = first_error;
    }
    return false;
}

std::string file_to_write(const std::string& name, const char* path_key) {
    if (has_directory_part(name)) return name;
    // Unlike reading, writing does not search: the first folder is taken without checking that it
    // exists. front() needs a non-empty list.
    return join_directory(path_directories(path_key).front(), name);
}

}  // namespace host::detail
