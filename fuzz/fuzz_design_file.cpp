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
    (void)dsn::curve_bounds(drawing);
    (void)dsn::involute_base_radius(drawing);
    // A drawing too large for finite numbers is refused before anything is written.
    try {
        (void)dsn::to_dxf(drawing);
        (void)dsn::to_svg(drawing, dsn::SvgOptions{true, std::nullopt, std::nullopt});
    } catch (const dsn::TooLarge&) {
    }
    // A few steps at a distance where the outside circles overlap; a drawing that is no gear, or
    // a distance inside the base circles, is refused.
    if (outline.closed() && drawing.records.size() <= 400) {
        try {
            (void)dsn::analyse_mesh(drawing, drawing, {1.9 * outline.largest_radius, 4});
        } catch (const dsn::MeshError&) {
        }
    }
    return 0;
}
