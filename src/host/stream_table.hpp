// The host's file opening along DSNPath and the table of every stream it opened, so that a run's
// streams can be closed together and a run never writes over a file it reads.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// Opens a file along DSNPath and returns 0 with *stream open, or non-zero with *stream null.
//  - flags 0: `name` is the user's name for this very file; the default extension is added only
//    when the name has none, and not to the name of a device or pipe that is there (/dev/null)
//    when writing.
//  - flags 3: `name` is derived from another file's name (or is a fixed name); its extension is
//    replaced by the default one, so a design file named after "gear1.gr" is "gear1.dsn".
//  - A name without a directory part is looked up along DSNPath: for reading the first directory
//    that has it as a readable plain file (a folder or an unreadable file of that name is passed
//    over); for writing the first directory of DSNPath.
//  - `name_out` (100 bytes) receives the name actually opened, as completed (without the DSNPath
//    directory it was found in). A completed name longer than 99 characters fails with a reason
//    (see last_open_error) instead of being cut.
//  - Write modes ("w...") follow the output policy of base/output_file.hpp: a plain file is
//    written to a hidden temporary file beside it and close_host_file renames it over the target
//    only when everything was written; a device or pipe is written in place; a symbolic link is
//    followed and the file it points to is written. The new file gets the permissions of the file
//    it replaces, else those of a plain new file. Other modes ("r", "a", "r+") open the file
//    itself; a 't' in the mode is dropped.
//  - On failure errno says why (ENAMETOOLONG for a name over 99 characters) and name_out still
//    holds the completed name (at most 99 characters of it) for the message.
// Every stream opened here is tracked until close_host_file, discard_host_file or
// close_host_files; the host's standard streams are never touched.
int open_host_file(std::FILE** stream, char name_out[100], const char* name, const char* path_key,
                   const char* default_extension, const char* mode, int flags);

// Why the last failed open_host_file failed, for messages ("No such file or directory", "cannot
// create a temporary file in the folder out: Permission denied", ...).
const std::string& last_open_error();

// Tells the user that a file could not be opened (an error box naming the file and the reason).
void report_host_file_error(const char* name);

// Closes a stream from open_host_file. For a write stream this flushes, checks the stream's error
// state, closes and renames the temporary file over the target; on any failure the temporary file
// is removed, the target is left as it was, errno says why, and -1 is returned. Returns 0 on
// success. A read stream is simply closed.
int close_host_file(std::FILE* stream);

// Closes a stream from open_host_file without keeping what was written to it.
void discard_host_file(std::FILE* stream);

// Closes every stream from open_host_file that is still open, keeping nothing of unfinished
// writes. This is the module's "close every stream".
void close_host_files();

// The name that a write stream will be renamed to (its target), or the name a read stream was
// opened under; empty for a stream that open_host_file did not open.
std::string host_file_target(std::FILE* stream);

// The file that write stream `stream` writes in the end: its target, or the file a symbolic link
// there leads to; empty for a stream that open_host_file did not open for writing.
std::string host_file_written(std::FILE* stream);

// The name under which this run (since the last init_host_env) opened for reading the very file
// that write stream `stream` is to replace (same device and inode, so links and other spellings
// are caught); empty when it read no such file.
std::string host_file_read_as(std::FILE* stream);

// Whether write stream `stream` is to replace the very file that reading `name` along
// `path_key` would open now (same device and inode): a file the run has yet to read, such as
// gear.cfg when the dialog saves the data file. False when nothing of that name is found.
bool host_file_replaces_lookup(std::FILE* stream, const char* name, const char* path_key);

// What open_host_file would write for `name` with a write mode: the name as completed (shown
// to the user) and the file, with the DSNPath folder it is written to.
struct FileToWrite {
    std::string name;
    std::string path;
};
FileToWrite host_file_to_write(const char* name, const char* path_key,
                               const char* default_extension, int flags);

// Whether writing `a` and then `b` would write one and the same plain file, so that the second
// would replace the first (same device and inode when the file is there, same folder and name
// when not; links followed). A device or pipe written by both is not a collision.
bool host_files_to_write_collide(const FileToWrite& a, const FileToWrite& b);

// The text that refuses a file name too long for the 100-byte name buffers, with the name in
// full, its length and the limit.
std::string name_too_long_text(const std::string& name);

// Installs the handlers that remove the temporary files of unfinished writes when the process is
// interrupted (SIGINT, SIGTERM, SIGHUP) and then end it as the signal would. For programs that
// host the module; the module itself never installs handlers in its host's process.
void remove_temporaries_on_signals();

namespace detail {
// Forgets the files read so far: a new run starts.
void forget_files_read();
}  // namespace detail

}  // namespace host
