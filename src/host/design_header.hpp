// The design-file header that the host writes at the start of every design file.
#pragma once

#include <cstdio>

namespace host {

// Design file header: magic, format version, producer name and version and the two texts (see
// docs/dsn-format.md). Returns 0, or -1 when the stream reported a write error.
int write_design_header(const char* text1, const char* text2, const char* name, const char* version,
                        std::FILE* stream);

}  // namespace host
