// The design-file header: magic, format version, header length, then the producer's name and
// version and the two texts, each as a 16-bit length and its bytes, all little-endian.
#include "host/design_header.hpp"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

namespace host {

int write_design_header(const char* text1, const char* text2, const char* name, const char* version,
                        std::FILE* stream) {
    if (stream == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::vector<unsigned char> bytes(std::begin(design_file_magic), std::end(design_file_magic));
    auto put16 = [&bytes](std::size_t value) {
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    };
    put16(1);  // format version
    put16(0);  // header length, filled in below
    for (const char* text : {name, version, text1, text2}) {
        const std::size_t length = text != nullptr ? std::strlen(text) : 0;
        put16(length);
        bytes.insert(bytes.end(), text, text + length);
        if (bytes.size() > 0xFFFF) {  // the header length is a 16-bit field
            errno = EINVAL;
            return -1;
        }
    }
    bytes[10] = static_cast<unsigned char>(bytes.size() & 0xFF);
    bytes[11] = static_cast<unsigned char>((bytes.size() >> 8) & 0xFF);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return -1;
    return std::ferror(stream) ? -1 : 0;
}

}  // namespace host
