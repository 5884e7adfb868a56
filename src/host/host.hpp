// The host services that the module calls: environment and DSNPath, the option scanner, file
// opening along DSNPath, the design-file header, the end-of-run report, the message window and
// the message boxes, and the file-name prompts of the dialog. Both the stand-in host program and
// the module link the shared library that implements them.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// ---------------------------------------------------------------------------------------------
// Environment.
// The environment text is a list of "KEY=VALUE" entries separated by newlines; the only key read
// is DSNPath, a ':'-separated list of directories. Without it in the text, the environment
// variable DSNPath is used, else the current directory. Initialising also resets the option
// scanner to the start of the option text.
void init_host_env(const char* environment_text);

// The DSNPath directories as the last init_host_env found them, in search order.
const std::string& dsn_path();

// ---------------------------------------------------------------------------------------------
// Option scanner over argv[1], the option text (argv[0] is the environment text). The text is
// split into words at blanks and tabs; double quotes group blanks into a word ("my gear.gr",
// also inside a word: dir/"a b".gr), and a backslash escapes a double quote or a backslash
// (before any other character it is kept). A word that starts with '-' and is not quoted holds
// option letters, which may be grouped ("-Dx"); every other word, "-" alone included, is a plain
// word, returned as '$'. After the word "--" every word is a plain word. Letters followed by ':' in
// `letters` take a value: the rest of the word ("-s5"), else the next word ("-s 5"), else an empty
// text. A letter not in `letters` is returned as itself; ':' and '$' in an option word come back as
// '?'. Returns -1 when no word is left. init_host_env, or a different option text, starts over.
int get_option(int argc, char* const argv[], const char* letters);

// The value of the option that get_option returned last (the word itself for '$', an empty text
// for a letter without a value). `slot` receives the index of the word; nothing needs it.
void fetch_option_values(int* slot, const char** text);

// ---------------------------------------------------------------------------------------------
// Files.
// Opens a file along DSNPath and returns 0 with *stream open, or non-zero with *stream null.
//  - flags 0: `name` is the user's name for this very file; the default extension is added only
//    when the name has none.
//  - flags 3: `name` is derived from another file's name (or is a fixed name); its extension is
//    replaced by the default one, so a design file named after "gear1.gr" is "gear1.dsn".
//  - A name without a directory part is looked up along DSNPath: for reading the first directory
//    that has the file; for writing the first directory of DSNPath.
//  - `name_out` (100 bytes) receives the name actually opened, as completed (without the DSNPath
//    directory it was found in). A completed name longer than 99 characters fails with a reason
//    (see last_open_error) instead of being cut.
//  - Write modes ("w...") open a temporary file in the target's directory; close_host_file
//    renames it over the target only when everything was written, so a failed run never leaves
//    a truncated or emptied file under the user's name. The new file gets the permissions of
//    the file it replaces, else those of a plain new file. Other modes ("r", "a", "r+") open
//    the file itself; a 't' in the mode is dropped.
//  - On failure errno says why (ENAMETOOLONG for a name over 99 characters) and name_out still
//    holds the completed name (at most 99 characters of it) for the message.
// Every stream opened here is tracked until close_host_file, discard_host_file or
// close_host_files; the host's standard streams are never touched.
int open_host_file(std::FILE** stream, char name_out[100], const char* name, const char* path_key,
                   const char* default_extension, const char* mode, int flags);

// Why the last failed open_host_file failed, for messages ("No such file or directory", "file
// name longer than 99 characters", ...).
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

// ---------------------------------------------------------------------------------------------
// Design file header: magic, format version, producer name and version and the two texts (see
// docs/dsn-format.md). Returns 0, or -1 when the stream reported a write error.
int write_design_header(const char* text1, const char* text2, const char* name, const char* version,
                        std::FILE* stream);

// The end-of-run report: status 0 success, -1 failure; the operation title and the design file.
void post_end_message(int status, const char* title, const char* file);

// ---------------------------------------------------------------------------------------------
// Messages. message_printf writes one line to the message window; notice_printf writes the
// banner. The formats are printf formats supplied by the module, never user text.
void message_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void notice_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A modal error box of the host ("Error", "Data file error", "File Open Error").
void show_error_box(const char* text, const char* caption);

// A standard system message box with an information icon and one OK button; caption "Info".
void show_info_box(const char* text);

// The platform's message box that dialog field validation uses; its caption is the module's
// application name ("cogmaker.dll"), with an exclamation icon.
void show_platform_box(const char* text, const char* caption);

void create_message_window();
void enable_host_window();

// ---------------------------------------------------------------------------------------------
// File-name library of the dialog.
// Asks the user for a file name. `filter` is pairs of texts (a description and a pattern) ended
// by an empty text. mode 1: a file to open (must exist); mode 2: a file to save. `name` holds a
// terminated text on entry (the initial name, may be empty). On a choice, copies the name into
// `name` and returns 0; returns non-zero when the prompt is dismissed, and also after an error
// box when the chosen name is longer than `name_size` - 1 characters (it is never cut).
int prompt_file_name(const char* path_key, const char* filter, char* name, int name_size, int mode,
                     int value, void* parent_window);

// Whether a text names a file: non-zero when it holds anything but blanks and tabs.
int file_name_given(const std::string& name);

// Checks the two names of the dialog before Accept goes on; the names are left as they are.
// Returns 0, or non-zero after telling the user in an error box why the names cannot be used (a
// name longer than 99 characters, a directory that does not exist).
int set_output_file(std::string& data_file, const char* path_key, std::string& dsn_file,
                    const char* default_extension);

}  // namespace host
