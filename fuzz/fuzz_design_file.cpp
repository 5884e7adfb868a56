// Any bytes as a design file: the reader decodes it or refuses it with a reason and an offset
// inside the file; a drawing it accepts can be analysed, converted and, when its outline closes,
// meshed with itself without crashing.
#include <cstdint>
#include <span>
#include <string>

#include "dsn/base_circle.hpp"
#include "dsn/dxf.hpp"
#include "dsn/json.hpp"
#include "dsn/mesh.hpp"
#include "dsn/outline.hpp"
#include "dsn/passes.hpp"
#include "dsn/reader.hpp"
#include "dsn/survey.hpp"
#include "dsn/svg.hpp"
#include "dsn/text_out.hpp"
#include "fuzz_support.hpp"

namespace {

// Meshing a gear's drawing with itself takes ten to twenty milliseconds under the sanitizers,
// ten times everything else this target does with it; one closed drawing in `mesh_one_in` is
// meshed, chosen by a hash of its bytes, so that an input saved by the fuzzer meshes again when
// it is replayed and every mutation of a drawing has the same chance of being meshed. The
// seeds named *_meshed are the others with one record's colour changed so that they are.
constexpr std::uint32_t mesh_one_in = 32;

// The most records of a drawing that is measured and converted.
constexpr std::size_t records_written = 32;

std::uint32_t bytes_hash(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dsn::Drawing drawing;
    try {
        drawing = dsn::parse(std::span<const std::uint8_t>(data, size));
    } catch (const dsn::FormatError& error) {
        if (error.offset() > size) fuzz_support::fail("a refusal points past the end of the file");
        if (std::string(error.what()).empty()) fuzz_support::fail("a refusal without a reason");
        return 0;
    }
    for (const dsn::Record& record : drawing.records) {
        if (record.offset >= size) fuzz_support::fail("a record starts past the end of the file");
    }
    const dsn::Outline outline = dsn::analyse_outline(drawing);
    if (outline.curve_count > drawing.records.size())
        fuzz_support::fail("more curves than records");
    (void)dsn::layer_names(drawing);
    (void)dsn::involute_base_radius(drawing);
    // The bounds and the writers take each record on its own, so a drawing of a few dozen
    // records reaches all they do; the many records of a large gear only repeat it, at several
    // times the cost of the rest. A drawing too large for finite numbers is refused before
    // anything is written.
    if (drawing.records.size() <= records_written) {
        (void)dsn::curve_bounds(drawing);
        try {
            (void)dsn::to_dxf(drawing);
            (void)dsn::to_svg(drawing, dsn::SvgOptions{true, std::nullopt, std::nullopt});
        } catch (const dsn::TooLarge&) {
        }
    }
    // Three steps, the fewest with which two runs of interfering steps, one at each end, join
    // round the pitch, at a distance where the outside circles overlap; a drawing that is no
    // gear, or a distance inside the base circles, is refused.
    if (outline.closed() && drawing.records.size() <= 400 &&
        bytes_hash(data, size) % mesh_one_in == 0) {
        try {
            (void)dsn::analyse_mesh(drawing, drawing, {1.9 * outline.largest_radius, 3});
        } catch (const dsn::MeshError&) {
        }
    }
    return 0;
}
