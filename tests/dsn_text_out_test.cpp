// Text output: pieces of any size in order, and runs of items made on worker threads that come
// out exactly as they would from one thread, in the order given, also when making one fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "dsn/text_out.hpp"

namespace {

// The text of items 0 to count - 1, one line each, as one thread writes it.
std::string lines_up_to(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + " " + dsn::exact(i / 8.0) + "\n";
    return text;
}

void line(int i, dsn::TextOut& out) { out << i << ' ' << i / 8.0 << '\n'; }

std::string ordered(int count, int fail_at = -1) {
    std::string text;
    dsn::TextOut out(text);
    dsn::OrderedText<int> lines(out, [fail_at](const int& i, dsn::TextOut& to) {
        if (i == fail_at) throw std::runtime_error("no text for this item");
        line(i, to);
    });
    try {
        for (int i = 0; i < count; ++i) lines.add() = i;
        lines.finish();
    } catch (const std::runtime_error&) {
        out.flush();
        return text + "failed";
    }
    out.flush();
    return text;
}

// One run, a run and one more, past where the threads start, and many runs through the ring.
TEST(DsnTextOut, RunsMadeOnThreadsComeOutInTheOrderGiven) {
    for (const int count : {0, 1, 128, 129, 8 * 128 + 1, 20000}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(ordered(count), lines_up_to(count));
    }
}

// The text of the runs before the failing one, whole lines, and nothing of it or after it.
TEST(DsnTextOut, AFailingItemEndsTheTextAtARunBeforeIt) {
    for (const int fail_at : {3, 5000, 19999}) {
        SCOPED_TRACE(fail_at);
        const std::string text = ordered(20000, fail_at);
        ASSERT_GE(text.size(), 6u);
        EXPECT_EQ(text.substr(text.size() - 6), "failed");
        const std::string written = text.substr(0, text.size() - 6);
        EXPECT_EQ(written, lines_up_to(20000).substr(0, written.size()));
        EXPECT_TRUE(written.empty() || written.back() == '\n');
        EXPECT_EQ(written.find("\n" + std::to_string(fail_at) + " "), std::string::npos);
    }
}

// Short and long pieces, numbers between them, to a stream and to a string alike.
TEST(DsnTextOut, PiecesOfAnySizeReachAStreamWhole) {
    const std::string large(3 << 19, 'x');
    std::string expected, text;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_NE(file, nullptr);
    {
        dsn::TextOut to_file(file.get());
        dsn::TextOut to_text(text);
        for (int k = 0; k < 3; ++k) {
            for (dsn::TextOut* out : {&to_file, &to_text}) {
                *out << "a" << large << -0.0 << ' ' << std::size_t{18446744073709551615u};
                out->put_block(large);
                *out << 1e-300 << '\n';
            }
            expected += "a" + large + "-0 18446744073709551615" + large + "1e-300\n";
        }
        // Pieces taken over, small and large, with text between them, over many gathered writes.
        for (int k = 0; k < 200; ++k) {
            const std::string piece(k % 3 == 0 ? 100 : 20000 + k, char('a' + k % 26));
            for (dsn::TextOut* out : {&to_file, &to_text}) {
                std::string given = piece;
                out->put_run(given);
                EXPECT_TRUE(given.empty());
                if (k % 7 == 0) *out << k << '\n';
            }
            expected += piece + (k % 7 == 0 ? std::to_string(k) + "\n" : "");
        }
        EXPECT_TRUE(to_file.flush());
    }
    EXPECT_EQ(text, expected);
    std::string back(expected.size() + 1, '\0');
    std::rewind(file.get());
    back.resize(std::fread(back.data(), 1, back.size(), file.get()));
    EXPECT_EQ(back, expected);
}

// A failed write of gathered pieces leaves the error on the stream, as a failed write of the
// buffer does, so that the caller's checks of the stream see it.
TEST(DsnTextOut, AFailedGatheredWriteFailsTheStream) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "wb"),
                                                         std::fclose);
    if (!full) GTEST_SKIP() << "no /dev/full";
    dsn::TextOut out(full.get());
    for (int k = 0; k < 100; ++k) {
        std::string piece(20000, 'x');
        out.put_run(piece);
    }
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(std::ferror(full.get()));
}

}  // namespace
