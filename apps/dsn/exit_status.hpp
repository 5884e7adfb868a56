// The exit statuses that every command of the dsn tool shares; 1 is each command's own second
// outcome (an open outline for info, interference for mesh).
#pragma once

namespace dsn_tool {

constexpr int exit_ok = 0;
constexpr int exit_bad_file = 2;  // a file cannot be read or written, or is not what was asked
constexpr int exit_usage = 64;

}  // namespace dsn_tool
