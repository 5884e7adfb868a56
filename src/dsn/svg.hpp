// The SVG drawing of a design file, in true size.
#pragma once

#include <optional>
#include <string>

#include "dsn/palette.hpp"
#include "dsn/passes.hpp"
#include "dsn/survey.hpp"
#include "dsn/text_out.hpp"

namespace dsn {

struct SvgOptions {
    bool circles = false;                // draw the outside, root, base and pitch circles
    std::optional<double> pitch_radius;  // the pitch circle, when known
    std::optional<double> base_radius;   // overrides the base circle found from the flanks
    Units units = Units::inches;
};
// `s` from survey(passes) without an arc-end rule.
void write_svg(RecordPasses& passes, const Survey& s, const SvgOptions& options, TextOut& out);
std::string to_svg(const Drawing& d, const SvgOptions& options);

}  // namespace dsn
