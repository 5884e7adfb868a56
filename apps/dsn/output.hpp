// How the dsn tool writes what it makes: standard output, or a file through the output policy
// shared with cogmaker. Every command that writes a file (svg, dxf, png, mesh's pictures) goes
// through here.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace dsn_tool {

// Flushes standard output; false, with a message, when it could not be written.
bool finish_stdout();

// Writes the output `out` ("-" for standard output) through the output policy: a plain file
// through a temporary file beside it, renamed over it when complete, so that a failed or
// interrupted write never leaves a cut-short file under the user's name; a device or pipe in
// place; a symbolic link's target, keeping the link. `write` writes the whole output to the
// stream it is given and returns an empty string, or why the stream could not be written; what
// it throws leaves nothing behind and is passed on. False, with a message, when nothing whole
// was written.
bool write_output(const std::string& out, const std::function<std::string(std::FILE*)>& write);

// An output that is a file being read (a link to it, another spelling, a hard link) would be
// destroyed by the writing: true, with a message naming both, when `out` is the file `in`.
bool output_is_input(const std::string& out, const std::string& in);

}  // namespace dsn_tool
