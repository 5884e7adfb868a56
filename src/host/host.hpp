// The host services that the module calls: environment and DSNPath, the option scanner, file
// opening along DSNPath, the design-file header, the end-of-run report, the message window and
// the message boxes, and the file-name prompts of the dialog. Both the stand-in host program and
// the module link the shared library that implements them.
// Sources: environment.cpp (environment and DSNPath), option_scanner.cpp, messages.cpp (message
// window, boxes, end-of-run report), file_names.cpp (file-name prompts); file opening is declared
// in stream_table.hpp and the design-file header in design_header.hpp, both included here.
#pragma once

#include <cstdio>
#include <string>

#include "host/design_header.hpp"
#include "host/stream_table.hpp"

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
// option letters, which may be grouped ("-Dx"); every other word, "-" alone and a word that
// starts with "--" ("--odd.gr") included, is a plain word, returned as '$'. After the word "--"
// every word is a plain word. Letters followed by ':' in
// `letters` take a value: the rest of the word ("-s5"), else the next word ("-s 5"), else an empty
// text. A letter not in `letters` is returned as itself; ':' and '$' in an option word come back as
// '?'. Returns -1 when no word is left. init_host_env, or a different option text, starts over.
int get_option(int argc, char* const argv[], const char* letters);

// The value of the option that get_option returned last (the word itself for '$', an empty text
// for a letter without a value). `slot` receives the index of the word; nothing needs it.
void fetch_option_values(int* slot, const char** text);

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
