// Temporary files removed when the process is interrupted: a fixed table of names that a signal
// handler can unlink without allocating, and the handlers for SIGINT, SIGTERM and SIGHUP; and
// the holding back of SIGPIPE and SIGXFSZ around a write.
#pragma once

#include <signal.h>

namespace base {

// Notes a file to be removed should the process be interrupted before it is dealt with.
// Returns a slot for forget_on_signal, or -1 when the name cannot be noted (the table is full or
// the name is too long); the file is then simply not removed on a signal.
int remove_on_signal(const char* path);

// Forgets a noted file (a slot of -1 is ignored).
void forget_on_signal(int slot);

// Holds the interrupting signals back for its lifetime, so that a file can be created and noted
// with no moment in between at which a signal would leave it behind. A signal that arrives
// meanwhile is delivered when the object goes.
class HoldCleanupSignals {
  public:
    HoldCleanupSignals();
    ~HoldCleanupSignals();
    HoldCleanupSignals(const HoldCleanupSignals&) = delete;
    HoldCleanupSignals& operator=(const HoldCleanupSignals&) = delete;

  private:
    sigset_t previous_;
};

// Holds back the signals that a write can raise against the writing thread, SIGPIPE (the reader
// of a pipe has gone) and SIGXFSZ (the file has reached the process's size limit), from the
// first hold to the release of the last: the writes in between fail with EPIPE or EFBIG, which
// the writer reports, where the signal would end the process (and a host that loaded the module
// with it). When the last hold goes, a signal that a write raised meanwhile is taken back and the
// thread's signal mask is restored; one that was already waiting when the first hold began stays
// for the process. The signal dispositions are never touched. Holds may end in any order.
class HoldWriteSignals {
  public:
    HoldWriteSignals();
    ~HoldWriteSignals();
    HoldWriteSignals(const HoldWriteSignals&) = delete;
    HoldWriteSignals& operator=(const HoldWriteSignals&) = delete;
};

// Installs the handlers: on SIGINT, SIGTERM or SIGHUP every noted file is removed, and the
// process then ends as that signal would have ended it. A signal the process was told to ignore
// (nohup) stays ignored. Safe to call more than once.
void install_signal_cleanup();

}  // namespace base
