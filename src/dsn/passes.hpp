// Readings of a design file one after another, each from its first record to its last: from a
// drawing in memory, or from a stream (a plain file read again, any other input copied aside
// during the first reading).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "dsn/reader.hpp"

namespace dsn {

// One reading of a design file after another, each from its first record to its last.
class RecordPasses {
  public:
    virtual ~RecordPasses() = default;
    using Visit = std::function<void(std::size_t index, const Record& record)>;
    // Reads the file once: returns its header after calling `visit` for every record in file
    // order. Throws FormatError or std::system_error.
    virtual Header read(const Visit& visit) = 0;
};

// A drawing in memory.
class DrawingPasses : public RecordPasses {
  public:
    explicit DrawingPasses(const Drawing& d) : d_(d) {}
    Header read(const Visit& visit) override;

  private:
    const Drawing& d_;
};

// A design file read from a stream. A plain file is read again from its start; any other input
// (a pipe, a device) is copied during the first reading into `spool`, a temporary file that the
// caller owns, and read again from there. Without a spool, `in` must be a plain file.
class StreamPasses : public RecordPasses {
  public:
    StreamPasses(std::FILE* in, std::string name, std::FILE* spool = nullptr)
        : in_(in), name_(std::move(name)), spool_(spool) {}
    Header read(const Visit& visit) override;

  private:
    std::FILE* in_;
    std::string name_;
    std::FILE* spool_;
    int passes_ = 0;
};

}  // namespace dsn
