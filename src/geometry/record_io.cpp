// The byte-level writers shared by every record: one write per assembled buffer, or per block
// of records while a RecordBlock is open on the stream.
#include "geometry/record_io.hpp"

#include <memory>

namespace geometry {

namespace {

// The block open now, if any. A run writes its records from one thread, and runs do not overlap
// (the module's state is shared by them all), so one pointer serves.
RecordBlock* open_block = nullptr;

int fwrite_all(std::FILE* stream, const unsigned char* bytes, std::size_t size) {
    if (size == 0) return 0;
    return std::fwrite(bytes, size, 1, stream) == 1 ? 0 : -1;
}

}  // namespace

RecordBlock::RecordBlock(std::FILE* stream) : stream_(stream), outer_(open_block) {
    // A block inside a block is not needed: the inner one passes its writes straight through,
    // after what the outer one gathered for the same stream.
    if (outer_ != nullptr) {
        through_ = true;
        if (outer_->stream_ == stream_) outer_->Flush();
    }
    open_block = this;
}

RecordBlock::~RecordBlock() {
    Flush();
    open_block = outer_;
}

int RecordBlock::Flush() {
    if (used_ > 0 && fwrite_all(stream_, bytes_.get(), used_) != 0) result_ = -1;
    used_ = 0;
    const int result = result_;
    result_ = 0;
    return result;
}

void RecordBlock::Grow(std::size_t wanted) {
    // From 16 KiB, doubled as the records come, so that a small gear takes a small buffer.
    if (size_ >= capacity) return;
    std::size_t grown = std::max<std::size_t>(2 * size_, 16 * 1024);
    while (grown < wanted && grown < capacity) grown *= 2;
    grown = std::min(grown, capacity);
    auto bigger = std::make_unique_for_overwrite<unsigned char[]>(grown);
    if (used_ > 0) std::memcpy(bigger.get(), bytes_.get(), used_);
    bytes_ = std::move(bigger);
    size_ = grown;
}

int RecordBlock::Append(const unsigned char* bytes, std::size_t size) {
    if (through_) return fwrite_all(stream_, bytes, size);
    if (size > size_ - used_) Grow(used_ + size);
    if (size > size_ - used_) {
        if (Flush() != 0) result_ = -1;
        // A record larger than a block goes to the stream at once, after what was gathered.
        if (size > size_) return fwrite_all(stream_, bytes, size) != 0 || result_ != 0 ? -1 : 0;
    }
    std::memcpy(bytes_.get() + used_, bytes, size);
    used_ += size;
    return result_;
}

int write_bytes(std::FILE* stream, const unsigned char* bytes, std::size_t size) {
    if (size == 0) return 0;
    if (open_block != nullptr && open_block->stream_ == stream) {
        return open_block->Append(bytes, size);
    }
    return fwrite_all(stream, bytes, size);
}

std::int32_t write_record_header(std::FILE* stream, byte type, byte color, byte layer, byte flags,
                                 std::int32_t extra) {
    unsigned char buffer[record_header_size];
    RecordEncoder out(buffer);
    out.Header(type, flags, layer, color, static_cast<std::uint32_t>(extra));
    write_bytes(stream, buffer, out.size());
    return extra;
}

}  // namespace geometry
