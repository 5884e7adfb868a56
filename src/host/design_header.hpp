// The design-file header that the host writes at the start of every design file.
#pragma once

#include <cstdio>

namespace host {

// The first eight bytes of every design file: "CMKDSN", then a Ctrl-Z and a newline, which tell
// a text tool that this is no text.
inline constexpr unsigned char design_file_magic[8] = {0x43, 0x4D, 0x4B, 0x44,
                                                       0x53, 0x4E, 0x1A, 0x0A};

// Design file header: magic, format version, producer name and version and the two texts (see
// docs/dsn-format.md). Returns 0, or -1 when the stream reported a write error.
int write_design_header(const char* text1, const char* text2, const char* name, const char* version,
                        std::FILE* stream);

}  // namespace host
