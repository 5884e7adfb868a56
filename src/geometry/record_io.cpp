// The byte-level writers shared by every record: one write per assembled buffer.
#include "geometry/record_io.hpp"

namespace geometry {

int write_bytes(std::FILE* stream, const unsigned char* bytes, std::size_t size) {
    if (size == 0) return 0;
    return std::fwrite(bytes, size, 1, stream) == 1 ? 0 : -1;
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
