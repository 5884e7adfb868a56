// Readings of a design file one after another.
#include "dsn/passes.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace dsn {

Header DrawingPasses::read(const Visit& visit) {
    for (std::size_t i = 0; i < d_.records.size(); ++i) visit(i, d_.records[i]);
    return d_.header;
}

Header StreamPasses::read(const Visit& visit) {
    std::FILE* from = in_;
    std::FILE* copy = nullptr;
    if (spool_ && passes_ == 0) {
        copy = spool_;
    } else if (spool_) {
        // The copy's last bytes may still be buffered, and rewind reports no failure, so a failed
        // write has to be caught here.
        if (std::fflush(spool_) != 0) {
            throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                    "cannot keep a copy of " + name_ + " to read it again");
        }
        std::rewind(spool_);
        from = spool_;
    } else if (passes_ > 0) {
        // The first reading starts wherever the stream stands; only later ones go back to the
        // beginning.
        std::rewind(in_);
    }
    ++passes_;
    FileSource source(from, name_, copy);
    RecordReader reader(source);
    // One record is reused for the whole reading, so a visitor that keeps it must copy it.
    Record r;
    while (reader.next(r)) visit(reader.count() - 1, r);
    return reader.header();
}

}  // namespace dsn
