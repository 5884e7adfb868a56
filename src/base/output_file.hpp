// How both programs write a file for the user. A plain file (or a name not yet taken) is written
// to a hidden temporary file beside it, ".NAME.XXXXXX", created exclusively, and renamed over it
// only when complete, so a failed or interrupted write leaves the old file as it was; the new
// file keeps the owner, group and permissions of the one it replaces where the system allows. A
// device or a named pipe is written in place: replacing it would destroy it; a pipe that no
// program reads is refused rather than waited for. A symbolic link is followed, and the file it
// points to is the one written (its temporary file beside it), so the link stays a link; a link
// to an open descriptor (/dev/stdout, /proc/self/fd/N) leads to what the descriptor is open on.
// Writers hold SIGPIPE and SIGXFSZ back while they write (base/signal_cleanup.hpp), so that
// their writes fail with EPIPE or EFBIG where the signal would end the process.
#pragma once

#include <string>

namespace base {

// Whether a name can only name a folder: it ends in a slash, or in "." or "..".
bool names_folder(const std::string& name);

// The refusal of a folder as a file to write: "NAME is a folder" when it is there, else "the
// name NAME names a folder, not a file".
std::string folder_refusal(const std::string& name, bool is_there);

// Whether two names are the same file (same device and inode, so links and other spellings of
// one file are caught). False when either cannot be looked at.
bool same_file(const std::string& a, const std::string& b);

// Whether writing `a` and writing `b` would write one and the same plain file: the same device
// and inode when the file is there, the same folder and name when it is not yet, links followed.
// False for a device or pipe, which is written in place and never replaced.
bool same_output_target(const std::string& a, const std::string& b);

// The name with every symbolic link of its last component followed (also a link that points to
// a file not yet there). The name itself when it is not a link. Fails with ELOOP on a loop.
bool follow_links(const std::string& name, std::string& followed, int& error);

// Whether `name` is, or leads through symbolic links to, a link to an open descriptor
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N).
bool names_descriptor(const std::string& name);

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();  // abandons an unfinished temporary file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `name` for writing by the rules above and returns the descriptor, which the caller
    // writes and closes. Returns -1 with errno set and reason() telling what failed (naming the
    // folder when the temporary file could not be made there, "NAME is a folder", "no program
    // is reading the pipe NAME").
    int open(const std::string& name);

    // After the descriptor is closed with everything written: renames the temporary file over
    // the target. Returns 0, or -1 with errno and reason() set; the temporary file is removed
    // then and the target left as it was. Nothing to do for a file written in place.
    int finish();

    // Removes the temporary file, keeping the target as it was.
    void abandon();

    const std::string& target() const { return target_; }        // the file that is written
    const std::string& temporary() const { return temporary_; }  // empty when written in place
    bool in_place() const { return in_place_; }
    const std::string& reason() const { return reason_; }

  private:
    int fail(int error, std::string reason);

    std::string target_;
    std::string temporary_;
    bool in_place_ = false;
    int signal_slot_ = -1;
    std::string reason_;
};

}  // namespace base
