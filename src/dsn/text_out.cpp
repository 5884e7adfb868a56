// Text output in large pieces, exact numbers and JSON strings.
#include "dsn/text_out.hpp"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

#include <unistd.h>

namespace dsn {

// Collects text in a buffer on its way to a stream or a string, and formats numbers and JSON
// strings. The inline operators write at end_ and come here when the room before limit_ is too
// small. For a stream, gathered pieces come before the buffer's text and write_gathered empties
// both in that order, so whatever writes to the file directly must flush first. For a string, the
// string itself is the buffer and stands longer than its text until flush or the destructor trims
// it.
TextOut::TextOut(std::FILE* to) : file_(to), buffer_(new char[block]) {
    begin_ = end_ = buffer_.get();
    limit_ = begin_ + block;
}

void TextOut::make_room(std::size_t n) {
    if (file_) {
        flush();
        return;
    }
    // While text is being added the string stands at its full size, the text running from its
    // start to end_; it grows at least twofold, so that adding stays cheap.
    const std::size_t used =
        end_ ? static_cast<std::size_t>(end_ - string_->data()) : string_->size();
    // With 100 characters used, a capacity of 100 and 32 more wanted, the string grows to 200.
    // Capacity already there is put to use at once.
    string_->resize(std::max({used + n, 2 * used, string_->capacity(), std::size_t(64)}));
    // The resize may have moved the characters, so both pointers are taken afresh.
    end_ = string_->data() + used;
    limit_ = string_->data() + string_->size();
}

TextOut& TextOut::put_long(std::string_view s) {
    if (file_) {
        flush();
        // The buffer is empty after the flush, so anything shorter than a block fits and is copied
        // below.
        if (s.size() >= block) {
            std::fwrite(s.data(), 1, s.size(), file_);
            return *this;
        }
    } else {
        make_room(s.size());
    }
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
    return *this;
}

void TextOut::put_block(std::string_view s) {
    if (!file_ || s.size() < number_room * 256) {
        *this << s;
        return;
    }
    // Text added earlier must reach the file before this piece, which bypasses the buffer.
    flush();
    std::fwrite(s.data(), 1, s.size(), file_);
}

void TextOut::put_run(std::string& s) {
    if (!file_ || s.size() < small_piece) {
        *this << std::string_view(s);
        s.clear();
        return;
    }
    std::string back;
    if (!spare_.empty()) {
        back = std::move(spare_.back());
        spare_.pop_back();
    }
    if (end_ != begin_) {
        // The buffer's text comes before the piece: it joins the gathered pieces first.
        std::string head = std::exchange(back, std::string());
        head.assign(begin_, end_);
        end_ = begin_;
        gathered_bytes_ += head.size();
        gathered_.push_back(std::move(head));
    }
    gathered_bytes_ += s.size();
    gathered_.push_back(std::exchange(s, std::move(back)));
    if (gathered_bytes_ >= gather) write_gathered();
}

bool TextOut::write_gathered() {
    const std::size_t size = static_cast<std::size_t>(end_ - begin_);
    // Only the position is reset; the bytes stay in place and are still written below, so nothing
    // may be added before this returns.
    end_ = begin_;
    if (gathered_.empty()) {
        if (size > 0 && std::fwrite(begin_, 1, size, file_) != size) return false;
        return !std::ferror(file_);
    }
    // The entries point into the gathered strings and the buffer, which must stay unchanged until
    // the last write.
    std::vector<iovec> pieces;
    pieces.reserve(gathered_.size() + 1);
    for (std::string& g : gathered_) pieces.push_back({g.data(), g.size()});
    if (size > 0) pieces.push_back({begin_, size});
    std::size_t next = 0;
    // writev goes past the stream's own buffer, so what the stream still holds has to go out
    // first.
    if (!failed_ && std::fflush(file_) == 0) {
        const int fd = ::fileno(file_);
        while (next < pieces.size()) {
            const int count =
                static_cast<int>(std::min<std::size_t>(pieces.size() - next, IOV_MAX));
            const ssize_t written = ::writev(fd, &pieces[next], count);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                failed_ = true;
                break;
            }
            // A write may end inside a piece: of pieces of 100 and 50 bytes with 120 written, the
            // first is passed over and the second goes on at byte 20 with 30 left.
            auto left = static_cast<std::size_t>(written);
            while (left > 0) {
                iovec& p = pieces[next];
                if (left < p.iov_len) {
                    p.iov_base = static_cast<char*>(p.iov_base) + left;
                    p.iov_len -= left;
                    left = 0;
                } else {
                    left -= p.iov_len;
                    ++next;
                }
            }
        }
    } else {
        failed_ = true;
    }
    // After a failure the rest goes through the stream, which fails the same way and keeps
    // the error for the caller.
    bool ok = true;
    for (; next < pieces.size() && ok; ++next) {
        ok = std::fwrite(pieces[next].iov_base, 1, pieces[next].iov_len, file_) ==
             pieces[next].iov_len;
    }
    // Cleared strings normally keep their storage, which put_run hands out again.
    for (std::string& g : gathered_) {
        g.clear();
        spare_.push_back(std::move(g));
    }
    gathered_.clear();
    gathered_bytes_ = 0;
    return ok && !std::ferror(file_);
}

bool TextOut::flush() {
    if (string_) {
        if (end_) string_->resize(static_cast<std::size_t>(end_ - string_->data()));
        // Null pointers leave no room, so the next addition goes through make_room, which carries
        // on from the string's size. A second flush changes nothing.
        end_ = limit_ = nullptr;
        return true;
    }
    return write_gathered();
}

std::string exact(double v) {
    char buffer[64];
    // to_chars writes no terminating zero, so the length comes from the returned pointer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

void put_json_text(TextOut& out, std::string_view bytes) {
    out << '"';
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (u < 0x20 || u > 0x7e) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out << std::string_view(escaped);
        } else {
            out << c;
        }
    }
    out << '"';
}

std::string json_text(const std::string& bytes) {
    std::string out;
    {
        TextOut text(out);
        put_json_text(text, bytes);
    }
    return out;
}

}  // namespace dsn
