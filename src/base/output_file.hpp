// How both programs write a file for the user. A plain file (or a name not yet taken) is written
// to a hidden temporary file beside it, ".NAME.XXXXXX", created exclusively, and renamed over it
// only when complete, so a failed or interrupted write leaves the old file as it was. A device or
// a named pipe is written in place: replacing it would destroy it. A symbolic link is followed,
// and the file it points to is the one written (its temporary file beside it), so the link
// stays a link.
#pragma once

#include <string>

namespace base {

// Whether two names are the same file (same device and inode, so links and other spellings of
// one file are caught). False when either cannot be looked at.
bool same_file(const std::string& a, const std::string& b);

// The name with every symbolic link of its last component followed (also a link that points to
// a file not yet there). The name itself when it is not a link. Fails with ELOOP on a loop.
bool follow_links(const std::string& name, std::string& followed, int& error);

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();  // abandons an unfinished temporary file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `name` for writing by the rules above and returns the descriptor, which the caller
    // writes and closes. Returns -1 with errno set and reason() telling what failed (naming the
    // folder when the temporary file could not be made there).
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
