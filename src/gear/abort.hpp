// The abort of a run: a fatal error deep in a run (gear.cfg cannot be opened) unwinds to the
// entry, which closes every stream and prints "Translation Aborted". It is an exception rather
// than a long jump, so that destructors on the way run.
#pragma once

namespace gear {

struct RunAborted {};

[[noreturn]] inline void abort_run() { throw RunAborted{}; }

}  // namespace gear
