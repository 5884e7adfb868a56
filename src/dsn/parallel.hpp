// Work on a range of items split over threads, for the large drawings where that pays: the range
// is cut into contiguous pieces, one thread each (the calling thread takes the first), and the
// caller gathers what the pieces found in their order, so that the outcome is the same as that
// of one thread going through the range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace dsn {

// Whether threads may be started: not under a limit of the address space, which is sized to
// what the drawing needs and leaves no room for the stacks of threads (megabytes each, which the
// C library keeps for later threads once they are done).
inline bool threads_allowed() {
    static const bool allowed = [] {
        rlimit limit;
        return getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY;
    }();
    return allowed;
}

// How many pieces to cut `n` items into: one per thread the machine runs at once, at most
// `most`, and none of fewer than `least` items (so a small range is one piece, done on the
// calling thread alone); one where threads are not allowed.
inline std::size_t piece_count(std::size_t n, std::size_t least, std::size_t most = 8) {
    if (!threads_allowed()) return 1;
    const std::size_t threads = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min({threads, most, n / std::max<std::size_t>(least, 1)}));
}

// The first item of piece p of `pieces` over [0, n), each piece a multiple of `align` items but
// the last; piece_start(pieces, ...) is n.
inline std::size_t piece_start(std::size_t p, std::size_t pieces, std::size_t n,
                               std::size_t align = 1) {
    if (p >= pieces) return n;
    const std::size_t units = (n + align - 1) / align;
    return std::min(n, (units / pieces * p + std::min(p, units % pieces)) * align);
}

// Calls f(p, begin, end) for each piece p of [0, n), each on a thread of its own but the first,
// which runs on the calling thread, and returns when all are done. Where no thread is to be had
// (an address-space limit leaves no room for its stack), the calling thread does the pieces
// left; what a piece throws is thrown here, the first piece's first.
template <class F>
void for_each_piece(std::size_t n, std::size_t pieces, const F& f, std::size_t align = 1) {
    std::vector<std::exception_ptr> failed(pieces);
    auto run = [&](std::size_t p) {
        try {
            f(p, piece_start(p, pieces, n, align), piece_start(p + 1, pieces, n, align));
        } catch (...) {
            failed[p] = std::current_exception();
        }
    };
    std::size_t started = 1;
    {
        std::vector<std::jthread> threads;
        threads.reserve(pieces > 0 ? pieces - 1 : 0);
        for (; started < pieces; ++started) {
            try {
                threads.emplace_back([&run, p = started] { run(p); });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (pieces > 0) run(0);
        for (std::size_t p = started; p < pieces; ++p) run(p);
    }
    for (const std::exception_ptr& e : failed) {
        if (e) std::rethrow_exception(e);
    }
}

// Runs work(0) .. work(count - 1), each but the first on a thread of its own, and returns when
// all are done; a part whose thread cannot be started runs on the calling thread, and what a part
// throws is thrown here.
template <class Work>
void run_on_threads(std::size_t count, const Work& work) {
    for_each_piece(count, count, [&work](std::size_t part, std::size_t, std::size_t) {
        work(static_cast<unsigned>(part));
    });
}

}  // namespace dsn
