// The table of files to remove on an interrupting signal, and the holding back of the signals a
// write can raise. The handler only reads the table and calls unlink, both safe inside a signal
// handler; the table is written outside the handler, with each name complete before its slot is
// marked as in use.
#include "base/signal_cleanup.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace base {
namespace {

// Process state, not module state: the stand-in host's table (in the host services library) and
// the dsn tool's own are never reset, only emptied slot by slot as files are dealt with. A run has
// at most a few files open for writing at once (a design file and a data file).
constexpr int slot_count = 16;
constexpr std::size_t path_size = 4096;

char names[slot_count][path_size];
volatile std::sig_atomic_t in_use[slot_count];

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int signal_number) {
    for (int i = 0; i < slot_count; ++i) {
        if (in_use[i] != 0) ::unlink(names[i]);
    }
    // Ends the process as the signal would have: the default action, delivered once this
    // handler returns and the signal is no longer blocked.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
    ::raise(signal_number);
}

}  // namespace

int remove_on_signal(const char* path) {
    if (path == nullptr) return -1;
    const std::size_t length = std::strlen(path);
    if (length >= path_size) return -1;
    for (int i = 0; i < slot_count; ++i) {
        if (in_use[i] != 0) continue;
        std::memcpy(names[i], path, length + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        in_use[i] = 1;
        return i;
    }
    return -1;
}

void forget_on_signal(int slot) {
    if (slot < 0 || slot >= slot_count) return;
    in_use[slot] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

HoldCleanupSignals::HoldCleanupSignals() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal_number : cleanup_signals) ::sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HoldCleanupSignals::~HoldCleanupSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

namespace {

constexpr int write_signals[] = {SIGPIPE, SIGXFSZ};

// The holds of the calling thread: how many there are, and what to come back to after the last.
thread_local int write_holds = 0;
thread_local sigset_t mask_before_holds;
thread_local sigset_t waiting_before_holds;

}  // namespace

HoldWriteSignals::HoldWriteSignals() {
    if (write_holds++ > 0) return;
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal_number : write_signals) ::sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &mask_before_holds);
    ::sigemptyset(&waiting_before_holds);
    ::sigpending(&waiting_before_holds);
}

HoldWriteSignals::~HoldWriteSignals() {
    if (--write_holds > 0) return;
    sigset_t waiting;
    ::sigemptyset(&waiting);
    ::sigpending(&waiting);
    for (const int signal_number : write_signals) {
        if (::sigismember(&waiting, signal_number) != 1 ||
            ::sigismember(&waiting_before_holds, signal_number) == 1) {
            continue;
        }
        // Raised by a write while held: taken back, so that it never reaches the process.
        sigset_t one;
        ::sigemptyset(&one);
        ::sigaddset(&one, signal_number);
        const timespec no_wait{0, 0};
        ::sigtimedwait(&one, nullptr, &no_wait);
    }
    ::pthread_sigmask(SIG_SETMASK, &mask_before_holds, nullptr);
}

void install_signal_cleanup() {
    for (const int signal_number : cleanup_signals) {
        struct sigaction previous {};
        if (::sigaction(signal_number, nullptr, &previous) != 0) continue;
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_signal;
        ::sigemptyset(&action.sa_mask);
        for (const int other : cleanup_signals) ::sigaddset(&action.sa_mask, other);
        ::sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace base
