// Text output in large pieces, numbers in their shortest exact form, and JSON strings of raw
// file bytes: what every writer of text (SVG, DXF, JSON, the mesh report) shares. Large outputs
// are formatted on worker threads, a run of records at a time, and written in file order.
#pragma once

#include <charconv>
#include <concepts>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace dsn {

// Text a writer makes, gathered in a buffer and passed on to a stream in large pieces, or
// appended straight to a string. Numbers are formatted into the buffer itself.
class TextOut {
  public:
    explicit TextOut(std::FILE* to);
    explicit TextOut(std::string& to) : string_(&to) {}
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;
    ~TextOut() { flush(); }

    TextOut& operator<<(std::string_view s) {
        if (s.size() > room()) return put_long(s);
        if (s.empty()) return *this;
        std::memcpy(end_, s.data(), s.size());
        end_ += s.size();
        return *this;
    }
    TextOut& operator<<(const char* s) { return *this << std::string_view(s); }
    TextOut& operator<<(const std::string& s) { return *this << std::string_view(s); }
    TextOut& operator<<(char c) {
        if (room() == 0) make_room(1);
        *end_++ = c;
        return *this;
    }
    // The shortest form that reads back as the same double.
    TextOut& operator<<(double v) {
        if (room() < number_room) make_room(number_room);
        end_ = std::to_chars(end_, end_ + number_room, v).ptr;
        return *this;
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) TextOut& operator<<(T v) {
        if (room() < number_room) make_room(number_room);
        end_ = std::to_chars(end_, end_ + number_room, v).ptr;
        return *this;
    }
    // A large piece of text made elsewhere: passed on as it is, without a copy into the buffer.
    void put_block(std::string_view s);
    // A piece of text made elsewhere, taken over: for a stream it waits, with the pieces before
    // it, until a quarter of a megabyte has gathered, and they go to the file in one write. `s` is
    // given back empty, with the storage of a piece already written where there is one.
    void put_run(std::string& s);
    // Passes the buffer on; false when the stream has failed.
    bool flush();

  private:
    // Room enough for any double or integer in its shortest form.
    static constexpr std::size_t number_room = 32;
    // The text goes to the file in blocks of half a megabyte: few writes, little memory.
    static constexpr std::size_t block = 1 << 19;

    // Pieces taken over are written together once this much has gathered.
    static constexpr std::size_t gather = 1 << 18;
    // Below this a piece is copied into the buffer.
    static constexpr std::size_t small_piece = number_room * 256;

    std::size_t room() const { return static_cast<std::size_t>(limit_ - end_); }
    void make_room(std::size_t n);
    TextOut& put_long(std::string_view s);
    // Writes the pieces taken over, then the buffer; false when the stream has failed.
    bool write_gathered();

    std::FILE* file_ = nullptr;
    std::string* string_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    // The text not yet passed on runs from begin_, the buffer's start, to end_; for a string,
    // from the string's start to end_ (null when the string stands at its text). limit_ ends
    // the room there is.
    char* begin_ = nullptr;
    char* end_ = nullptr;
    char* limit_ = nullptr;
    // Pieces taken over and not yet written (their text comes before the buffer's), and the
    // storage of pieces written, to give back.
    std::vector<std::string> gathered_, spare_;
    std::size_t gathered_bytes_ = 0;
    // A gathered write failed: from then on everything goes through the stream, which keeps the
    // error.
    bool failed_ = false;
};

// Items (records, with what the caller knows of them) turned into pieces (text, points) on
// worker threads, a run of items at a time, and each run's piece handed to `take` in the order
// the items were given, on the thread that made the InOrder: the making overlaps the reading and
// what `take` does (the writing). A small input (a few runs) is made where it is given, with no
// thread. What `make` throws is thrown again by add or finish, in order. A run's piece depends
// only on its items, so the outcome is the same whatever the number of threads.
template <class Item, class Piece>
class InOrder {
  public:
    // Makes the piece of `count` items (it is given the piece of an earlier run, to reuse).
    using Make = std::function<void(const Item* items, std::size_t count, Piece& piece)>;
    using Take = std::function<void(Piece& piece)>;

    InOrder(Make make, Take take, std::size_t run_items = 128)
        : make_(std::move(make)), take_(std::move(take)), run_items_(run_items) {}
    InOrder(const InOrder&) = delete;
    InOrder& operator=(const InOrder&) = delete;
    // Without finish (when the reading failed), nothing more is taken.
    ~InOrder() { stop(); }

    // The place of the next item, to be filled in by the caller; its storage is reused from
    // earlier runs, so assigning a record to it seldom allocates.
    Item& add() {
        if (filled_ == run_items_) {
            if (alone_ || (workers_.empty() && here_runs_ < runs_before_threads)) {
                make_here();
                ++here_runs_;
            } else {
                hand_on();
            }
        }
        if (filling_.size() == filled_) filling_.emplace_back();
        return filling_[filled_++];
    }

    // Takes back the place add gave last: there was no item to put there.
    void take_back() { --filled_; }

    // Makes what is left and takes every run's piece in order.
    void finish() {
        if (workers_.empty()) {
            if (filled_ > 0) make_here();
            return;
        }
        if (filled_ > 0) hand_on();
        while (taken_ < handed_) take_oldest();
        stop();
    }

  private:
    // A small input is made on the calling thread alone: threads start with its ninth run.
    static constexpr int runs_before_threads = 8;

    // A worker is woken when this many runs wait for one: waking a thread costs about as much
    // as making a run, and a woken worker makes every run waiting before it sleeps again.
    static constexpr std::size_t runs_to_wake = 4;

    struct Run {
        std::vector<Item> items;
        std::size_t count = 0;
        Piece piece;
        std::exception_ptr error;
        bool done = false;
    };

    void make_here() {
        make_(filling_.data(), filled_, here_);
        filled_ = 0;
        take_(here_);
    }

    // Gives the run being filled to the workers, and takes the storage of one already taken
    // to fill next.
    void hand_on() {
        if (workers_.empty()) start();
        if (alone_) {
            make_here();
            return;
        }
        if (handed_ - taken_ == runs_.size()) take_oldest();
        Run& r = runs_[handed_ % runs_.size()];
        std::swap(r.items, filling_);
        r.count = filled_;
        filled_ = 0;
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            r.done = false;
            ++handed_;
            wake = handed_ - started_ >= runs_to_wake;
        }
        if (wake) work_.notify_one();
    }

    // Waits for the oldest run handed on, and takes its piece.
    void take_oldest() {
        Run& r = runs_[taken_ % runs_.size()];
        {
            std::unique_lock lock(mutex_);
            if (!r.done) {
                // The runs not yet started must not wait for more to come.
                if (started_ < handed_) work_.notify_all();
                done_.wait(lock, [&] { return r.done; });
            }
        }
        ++taken_;
        if (r.error) std::rethrow_exception(std::exchange(r.error, nullptr));
        take_(r.piece);
    }

    // Starts the workers; as many as the system gives, when it gives fewer (an address-space
    // limit leaves no room for their stacks). With none, every run is made here.
    void start() {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned count = cores > 2 ? std::min(cores - 1, 8u) : 1u;
        runs_.resize(count + 2);
        try {
            for (unsigned k = 0; k < count; ++k) workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
        alone_ = workers_.empty();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stopping_ || started_ < handed_; });
            if (stopping_) return;
            Run& r = runs_[started_++ % runs_.size()];
            lock.unlock();
            try {
                make_(r.items.data(), r.count, r.piece);
            } catch (...) {
                r.error = std::current_exception();
            }
            lock.lock();
            r.done = true;
            done_.notify_one();
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        workers_.clear();
    }

    Make make_;
    Take take_;
    std::size_t run_items_;
    std::vector<Item> filling_;
    std::size_t filled_ = 0;
    Piece here_;  // the piece of a run made on this thread
    int here_runs_ = 0;
    std::vector<Run> runs_;  // a ring: run n is runs_[n % size]
    std::size_t handed_ = 0, started_ = 0, taken_ = 0;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    bool stopping_ = false;
    bool alone_ = false;  // no worker could be started
    std::vector<std::jthread> workers_;
};

// Items turned into text a run at a time, as above, the text written to `out` in order.
template <class Item>
class OrderedText : public InOrder<Item, std::string> {
  public:
    using Format = std::function<void(const Item&, TextOut&)>;

    OrderedText(TextOut& out, Format format)
        : InOrder<Item, std::string>(
              [format = std::move(format)](const Item* items, std::size_t count,
                                           std::string& text) {
                  text.clear();
                  TextOut to(text);
                  for (std::size_t i = 0; i < count; ++i) format(items[i], to);
              },
              [&out](std::string& text) { out.put_run(text); }) {}
};

// Format a double in the C locale in its shortest form that reads back as the same value.
std::string exact(double v);

// A JSON string of raw file bytes: quotes, backslashes and control characters escaped, and
// bytes above 127 written as the code points of the same number, so any name gives valid JSON.
std::string json_text(const std::string& bytes);
void put_json_text(TextOut& out, std::string_view bytes);

}  // namespace dsn
