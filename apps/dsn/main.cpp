// The dsn tool: looks into design files. dump lists every record, info checks the outline, and
// svg, dxf and png convert the drawing for other programs.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <numbers>

#include "base/signal_cleanup.hpp"
#include "dsn/base_circle.hpp"
#include "dsn/curves.hpp"
#include "dsn/dxf.hpp"
#include "dsn/json.hpp"
#include "dsn/outline.hpp"
#include "dsn/palette.hpp"
#include "dsn/passes.hpp"
#include "dsn/reader.hpp"
#include "dsn/simplicity.hpp"
#include "dsn/survey.hpp"
#include "dsn/svg.hpp"
#include "dsn/text_out.hpp"
#include "dsn/undercut_corner.hpp"
#include "exit_status.hpp"
#include "mesh_command.hpp"
#include "output.hpp"
#ifdef DSN_HAVE_PNG
#include "dsn/png.hpp"
#endif

namespace {

using dsn_tool::finish_stdout;
using dsn_tool::output_is_input;

using dsn_tool::exit_bad_file;
using dsn_tool::exit_ok;
using dsn_tool::exit_usage;
// info's second outcome.
constexpr int exit_open_outline = 1;

using std::numbers::pi;

// Repeats values that the code holds elsewhere: the default size of 512 in Command, the option
// names in parse_arguments() and the exit statuses. A change there must be made here too.
const char* const usage_text =
    "Usage: dsn COMMAND FILE [OPTIONS]\n"
    "Looks into a design file (*.dsn) and converts its drawing.\n"
    "\n"
    "Commands:\n"
    "  dump FILE [--json]        list the header and every record with its fields; with\n"
    "                            --json one JSON object per line, the header first\n"
    "  info FILE                 the header, the records by kind, the radii of the outline,\n"
    "                            the number of teeth, and whether the outline is closed,\n"
    "                            tangent-continuous and a simple ring, with every gap and\n"
    "                            corner and where it crosses itself\n"
    "  svg FILE [-o OUT] [--units U] [--circles] [--pitch-radius R] [--base-radius R]\n"
    "                            an SVG drawing in true size, y up; --circles adds the outside,\n"
    "                            root and base circles and, when its radius is given, the pitch\n"
    "                            circle (the base circle is found from the involute flanks\n"
    "                            unless --base-radius gives it)\n"
    "  dxf FILE [-o OUT] [--units U]\n"
    "                            an ASCII DXF (release 2000) for CAD and CAM programs\n"
    "  png FILE [-o OUT] [--units U] [--size PIXELS]\n"
    "                            a preview picture, PIXELS on its longer side (default 512)\n"
    "  mesh PINION GEAR [--centre-distance D] [--steps K] [--json] [--pressure-angle A]\n"
    "       [--svg OUT] [--png OUT]\n"
    "                            turns the pinion through one pitch against the gear (a\n"
    "                            rack or an internal gear too) and reports backlash,\n"
    "                            transmission error, contact ratio, clearances, the tip\n"
    "                            shortening that restores the standard clearance (for gears\n"
    "                            cut by a rack of A degrees, default 20) and interference;\n"
    "                            without D at the tight mesh, the distance where the pair has\n"
    "                            no play (a rack or a ring at its standard distance); --svg\n"
    "                            and --png draw the pair at its tightest step\n"
    "\n"
    "OUT defaults to FILE with the extension of the output; \"-o -\" writes an SVG or DXF to\n"
    "standard output. U is the unit of the drawing's lengths: in (the default, for a diametral\n"
    "pitch in teeth per inch), mm (for a diametral pitch of 1 / module) or cm.\n"
    "\n"
    "Exit status: 0 done; 1 the outline is open or crosses itself (info) or the gears interfere\n"
    "(mesh); 2 the file cannot be read, is not a valid design file (for mesh: not a whole gear),\n"
    "or the output cannot be written; 64 wrong usage.\n";

// Prints the message with a hint and returns the status, so that a caller can leave with one
// return statement.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "dsn: %s\n%s", message.c_str(),
                 "Try 'dsn --help' for the commands and options.\n");
    return exit_usage;
}

std::string num(double v) { return dsn::exact(v); }

std::string point_text(const dsn::Point& p) {
    return "(" + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + ")";
}
std::string plane_point_text(const dsn::Point& p) { return "(" + num(p.x) + ", " + num(p.y) + ")"; }

// Bytes of a text from the file, printable: other bytes as \xHH.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    // Read as unsigned char, since a byte from 0x80 up could otherwise turn negative and print as
    // more than two hex digits.
    for (unsigned char c : s) {
        // The quote and the backslash are escaped too, so the closing quote and each \x stay
        // unmistakable: a quote inside the text comes out as \x22 and a newline as \x0A.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        }
    }
    return out + "\"";
}

// Adds the type and offset when the record is one of the outline's curves, and falls back to the
// bare number when it is not. It needs a filled outline, so info() can use it only before it
// empties the outline.
std::string record_label(const dsn::Outline& o, std::size_t record) {
    std::optional<std::size_t> c = o.curve_of(record);
    if (!c) return "record " + std::to_string(record);
    const dsn::CurveInfo& info = o.curve(*c);
    return "record " + std::to_string(record) + " (" + dsn::record_type_name(info.type) +
           " at offset " + std::to_string(info.offset) + ")";
}

std::string end_label(const dsn::Outline& o, const dsn::EndRef& e) {
    return record_label(o, e.record) + (e.at_end ? " end" : " start");
}

void print_header(const dsn::Header& h) {
    std::printf("format version %u, header length %u bytes\n", h.version, h.length);
    std::printf("producer %s, version %s\n", quoted(h.producer).c_str(),
                quoted(h.producer_version).c_str());
    std::printf("text 1 %s, text 2 %s\n", quoted(h.text1).c_str(), quoted(h.text2).c_str());
}

void print_record(std::size_t i, const dsn::Record& r) {
    // This line is the same for all types; the fields below depend on which alternative the body
    // holds. A body that is none of those tested prints nothing more. The cast fits the argument
    // to %lu whatever integer type extra has.
    std::printf("record %zu at offset %zu: %s, flags %u, layer %u, colour %u, extra %lu\n", i,
                r.offset, dsn::record_type_name(r.type), r.flags, r.layer, r.color,
                static_cast<unsigned long>(r.extra));
    if (const dsn::Point* p = std::get_if<dsn::Point>(&r.body)) {
        std::printf("  point %s\n", point_text(*p).c_str());
    } else if (const dsn::Line* l = std::get_if<dsn::Line>(&r.body)) {
        std::printf("  start %s\n  end %s\n", point_text(l->start).c_str(),
                    point_text(l->end).c_str());
    } else if (const dsn::Arc* a = std::get_if<dsn::Arc>(&r.body)) {
        std::printf("  center %s\n  normal %s\n  begin vector %s\n  angle %s\n  radius %s\n",
                    point_text(a->center).c_str(), point_text(a->normal).c_str(),
                    point_text(a->begin_vector).c_str(), num(a->angle).c_str(),
                    num(a->radius).c_str());
    } else if (const dsn::Spline* s = std::get_if<dsn::Spline>(&r.body)) {
        std::printf("  spline type %d, parameters %s to %s, %zu nodes\n", s->spline_type,
                    num(s->start_parameter).c_str(), num(s->end_parameter).c_str(),
                    s->nodes.size());
        for (std::size_t k = 0; k < s->nodes.size(); ++k) {
            const dsn::Node& n = s->nodes[k];
            std::printf("  node %zu: point %s tangent %s h %s\n", k, point_text(n.point).c_str(),
                        point_text(n.tangent).c_str(), num(n.h).c_str());
        }
    } else if (const dsn::LayerName* n = std::get_if<dsn::LayerName>(&r.body)) {
        std::printf("  name %s\n", quoted(n->name).c_str());
    }
}

// Lists the file record by record as it is read: the header as soon as it is checked.
int dump(std::FILE* in, const std::string& path, bool json) {
    dsn::FileSource source(in, path);
    dsn::RecordReader reader(source);
    if (json) {
        {
            dsn::TextOut out(stdout);
            dsn::write_json_lines(reader, out);
        }
        return finish_stdout() ? exit_ok : exit_bad_file;
    }
    // The header goes out before the first record is read. When a later record is bad, the
    // reader's exception passes through to run(), and the listing up to that record has already
    // been printed.
    print_header(reader.header());
    dsn::Record r;
    while (reader.next(r)) print_record(reader.count() - 1, r);
    return finish_stdout() ? exit_ok : exit_bad_file;
}

void print_counts(const dsn::Survey& s) {
    std::printf("records: %zu\n", s.record_count);
    for (const auto& [type, count] : s.records_by_type) {
        std::printf("  %s: %zu\n", dsn::record_type_name(type), count);
    }
    // Goes by the named layers and looks up their curve counts, so a layer appears only when it
    // has both a name and at least one curve.
    for (const auto& [layer, name] : s.layers.names()) {
        auto count = s.curves_by_layer.find(layer);
        if (count != s.curves_by_layer.end() && count->second > 0) {
            std::printf("layer %u %s: %zu curves\n", layer, quoted(name).c_str(), count->second);
        }
    }
    for (const auto& [color, count] : s.curves_by_color) {
        std::printf("colour %u (%s): %zu curves\n", color, dsn::color_name(color), count);
    }
}

// Where the outline does not close: its gaps, loose ends and branch points.
void print_openings(const dsn::Outline& o) {
    // Three separate lists: pairs of ends with a distance between them, ends without a partner,
    // and junctions where several ends come together. For a closed outline info() still calls
    // this, and empty lists print nothing.
    for (const dsn::Gap& g : o.gaps) {
        std::printf("  gap of %s between %s at %s and %s at %s\n", num(g.distance).c_str(),
                    end_label(o, g.a).c_str(), plane_point_text(g.point_a).c_str(),
                    end_label(o, g.b).c_str(), plane_point_text(g.point_b).c_str());
    }
    for (const dsn::EndRef& e : o.loose_ends) {
        // The dereference relies on each loose end belonging to a junction; an end without one
        // must not get into this list.
        dsn::Point p = o.junction_point(*o.junction_of(e.record, e.at_end));
        std::printf("  loose end: %s at %s\n", end_label(o, e).c_str(),
                    plane_point_text(p).c_str());
    }
    for (std::size_t j : o.branches) {
        // The ends are gathered from the junction number, since a branch is stored as that number
        // alone.
        std::vector<dsn::EndRef> ends = o.junction_ends(j);
        std::printf("  %zu ends meet at %s:", ends.size(),
                    plane_point_text(o.junction_point(j)).c_str());
        for (const dsn::EndRef& e : ends) {
            std::printf(" record %zu%s", e.record, e.at_end ? " end" : " start");
        }
        std::printf("\n");
    }
}

// The number of teeth; for a rack or an internal gear, what makes it one.
void print_teeth(const dsn::Survey& s) {
    // Rack and ring are tested first and return early, because their facts carry their own tooth
    // count. The count in the outline is used only when the part is neither.
    if (const std::optional<dsn::RackFacts>& r = s.part.rack) {
        std::printf("teeth: %d\n", r->teeth);
        // The pitch is a length along the rack, so pi divided by it gives the diametral pitch: a
        // pitch of 0.314159 prints as about 10. The flank angle is kept in radians and turned into
        // degrees here.
        std::printf(
            "rack: pitch %s (diametral pitch %s), flank angle %s degrees, first tooth at "
            "x = %s\n",
            num(r->pitch).c_str(), num(pi / r->pitch).c_str(),
            num(r->flank_angle * 180 / pi).c_str(), num(r->first_tooth).c_str());
        std::printf(
            "rack: pitch line y = %s (tooth and space equally wide), tips y = %s, roots "
            "y = %s, tooth width on y = 0 %s\n",
            num(r->pitch_line).c_str(), num(r->tip_line).c_str(), num(r->root_line).c_str(),
            num(r->datum_thickness).c_str());
        return;
    }
    if (const std::optional<dsn::RingFacts>& r = s.part.ring) {
        std::printf("teeth: %d\n", r->teeth);
        std::printf("internal gear: tip radius %s, root radius %s, rim radius %s\n",
                    num(r->tip_radius).c_str(), num(r->root_radius).c_str(),
                    num(r->rim_radius).c_str());
        return;
    }
    std::printf("teeth: %d\n", s.outline.tooth_count);
}

// Whether the outline is tangent-continuous, and its corners. The corners where a generated
// root's fillet cuts into the flank (an undercut) are made so on purpose and told apart.
void print_corners(const dsn::Outline& o) {
    // Holds one flag per corner, in the order of o.corners; the loop at the end relies on the same
    // index fitting both.
    const std::vector<bool> undercut = dsn::undercut_corners(o);
    std::size_t intended = 0;
    // A bool adds as 0 or 1, so this counts the set flags. With 12 corners of which 10 are
    // flagged, 2 remain as faults.
    for (bool u : undercut) intended += u;
    const std::size_t faults = o.corners.size() - intended;
    // In an open outline, continuity can only be judged where two ends do meet, and the wording
    // says so.
    const char* where = o.closed() ? "yes" : "yes where the ends meet";
    // Must come before the test for no faults, which is also true without corners and would print
    // "but for 0 undercut corners".
    if (o.corners.empty()) {
        std::printf("tangent-continuous: %s\n", where);
    } else if (faults == 0) {
        std::printf("tangent-continuous: %s, but for %zu undercut corners, as intended\n", where,
                    intended);
    } else if (intended == 0) {
        std::printf("tangent-continuous: no (%zu corners)\n", faults);
    } else {
        std::printf("tangent-continuous: no (%zu corners, and %zu undercut corners, as intended)\n",
                    faults, intended);
    }
    // Lists the undercut corners along with the faults, so that the intended ones can be looked at
    // as well. The turn is kept in radians.
    for (std::size_t k = 0; k < o.corners.size(); ++k) {
        const dsn::Corner& c = o.corners[k];
        // The directions at the ends are kept to single precision: seven digits.
        std::printf("  %s of %.7g degrees between %s and %s at %s\n",
                    undercut[k] ? "undercut corner" : "corner", c.turn * 180 / pi,
                    end_label(o, c.a).c_str(), end_label(o, c.b).c_str(),
                    plane_point_text(c.point).c_str());
    }
}

// So many records of no extent are named one by one; beyond, only their number.
constexpr std::size_t named_degenerate_records = 20;

// Builds its text from the contact alone. record_label() cannot serve here, because info() has
// emptied the outline by the time a contact is printed.
std::string contact_label(const dsn::ContactRecord& c) {
    return "record " + std::to_string(c.record) + " (" + dsn::record_type_name(c.type) +
           " at offset " + std::to_string(c.offset) + ")";
}

// Whether the outline is one simple ring, or where it is not simple.
void print_simplicity(std::size_t chains, bool closed,
                      const std::optional<dsn::SelfContact>& contact) {
    // A contact outranks the other answers: an outline that crosses itself is not simple, however
    // many chains it has and whether or not they close.
    if (contact) {
        std::printf(
            "simple: no, it %s at %s in %s",
            contact->kind == dsn::SelfContact::fold ? "turns back along itself" : "crosses itself",
            plane_point_text(contact->point).c_str(), contact_label(contact->a).c_str());
        // A spline can cross itself within one record; that record is then named once.
        if (contact->b.record != contact->a.record) {
            std::printf(" and %s", contact_label(contact->b).c_str());
        }
        std::printf("\n");
    } else if (closed && chains == 1) {
        // Needs both conditions: closed ends alone could also mean several separate rings, which
        // the next branch reports by number.
        std::printf("simple: yes\n");
    } else if (closed) {
        std::printf("simple: no crossings, but %zu rings\n", chains);
    } else {
        std::printf("simple: no crossings, but not a closed ring\n");
    }
}

// After the survey, a further reading checks whether the outline is simple; the outline, but
// for how its ends are joined, is let go first.
int info(const std::string& path, dsn::Survey& s, dsn::RecordPasses& passes) {
    // A reference, so emptying o further down empties the survey's outline too. This is why the
    // survey is passed without const.
    dsn::Outline& o = s.outline;
    std::printf("file %s\n", path.c_str());
    print_header(s.header);
    print_counts(s);
    // Without curves there are no radii, teeth or chains to report, so the run ends here as open,
    // and without the further reading of the file.
    if (o.curve_count == 0) {
        std::printf("outline: open (the file holds no lines, arcs or splines)\n");
        return finish_stdout() ? exit_open_outline : exit_bad_file;
    }
    std::printf("outside radius %s (largest distance from the centre)\n",
                num(o.largest_radius).c_str());
    std::printf("root radius %s (smallest distance from the centre)\n",
                num(o.smallest_radius).c_str());
    print_teeth(s);
    std::size_t closed_chains = 0;
    // Counts the closed chains by adding their flags.
    for (const dsn::Chain& c : o.chains) closed_chains += c.closed;
    std::printf("chains: %zu (%zu closed)\n", o.chains.size(), closed_chains);
    if (!o.degenerate.empty()) {
        // A fillet of radius 0 or a line of length 0: the pieces beside it meet directly, and
        // the drawings leave it out.
        std::printf("left out, having no extent: %zu records, not drawn in SVG or DXF:",
                    o.degenerate.size());
        // Stops at the end of the list or at the limit, whichever comes first. With 25 such
        // records, 20 are named and "and 5 more" follows.
        for (std::size_t k = 0; k < o.degenerate.size() && k < named_degenerate_records; ++k) {
            std::printf(" %zu", o.degenerate[k]);
        }
        if (o.degenerate.size() > named_degenerate_records) {
            std::printf(" and %zu more", o.degenerate.size() - named_degenerate_records);
        }
        std::printf("\n");
    }
    std::printf("join tolerance %s\n", num(o.join_tolerance).c_str());
    if (o.closed()) {
        std::printf("outline: closed\n");
    } else {
        std::printf("outline: open (%zu gaps, %zu loose ends, %zu branch points)\n", o.gaps.size(),
                    o.loose_ends.size(), o.branches.size());
    }
    print_openings(o);
    print_corners(o);
    // Both values are needed after the outline is gone, so they are copied out first.
    const bool closed = o.closed();
    const std::size_t chains = o.chains.size();
    // Must come before the reset below: the joins are the part of the outline that the search for
    // crossings still needs.
    dsn::OutlineJoins joins = dsn::take_joins(o);
    // Frees the curves before the next reading, so that a large file does not need room for both
    // at once. From here on, neither o nor the labels made from it may be used.
    o = dsn::Outline{};
    const std::optional<dsn::SelfContact> contact =
        dsn::find_self_contact(passes, std::move(joins));
    // An internal gear is two rings by design: its teeth inside its rim.
    if (s.part.ring && closed && chains == 2 && !contact) {
        std::printf("simple: yes, two rings: the internal gear's teeth inside its rim\n");
    } else {
        print_simplicity(chains, closed, contact);
    }
    // A failed write to stdout outranks the verdict, since a caller may have got only part of the
    // report.
    if (!finish_stdout()) return exit_bad_file;
    // Corners do not count here: a closed outline that does not cross itself gives 0 even when it
    // is not tangent-continuous.
    return closed && !contact ? exit_ok : exit_open_outline;
}

// The writer gets the open output and returns an empty text on success or else the reason for the
// failure. The three drawing commands share this, and differ only in the function they pass.
int write_output_status(const std::string& out,
                        const std::function<std::string(std::FILE*)>& write) {
    return dsn_tool::write_output(out, write) ? exit_ok : exit_bad_file;
}

std::string default_output(const std::string& path, const char* extension) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot counts as the start of an extension only after the last slash. So dir/gear.dsn gives
    // dir/gear.svg, while a.b/gear, whose dot is in the folder name, gives a.b/gear.svg.
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? path.substr(0, dot)
                           : path;
    return stem + extension;
}

bool parse_real(const std::string& text, double& value) {
    // Plain decimal numbers only; strtod reads them the same in the C locale the tool runs in.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod reports a number out of range through errno and leaves it alone on success, so it has
    // to be cleared first. This way 1e999 is refused.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so 12x fails. Zero, negative numbers, infinity and NaN fail
    // too, which lets callers take the value as a positive size without a further test.
    return end && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0;
}

// What the command line asks for.
struct Command {
    std::string name;
    std::string file;
    // Empty when -o was not given; output_name() then derives the name from the input file.
    std::optional<std::string> out;
    // Has its own units field, which parse_arguments() fills from units at the end.
    dsn::SvgOptions svg;
    dsn::Units units = dsn::Units::inches;
    int size = 512;
    bool json = false;
};

// Reads the command line into `c`; returns an exit status when it ends the run there (help, a
// usage error).
std::optional<int> parse_arguments(const std::vector<std::string>& args, Command& c) {
    // Guards the uses of args[0] below.
    if (args.empty()) return usage_error("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(usage_text, stdout);
        return finish_stdout() ? exit_ok : exit_bad_file;
    }
    // The mesh command reads its own arguments, takes two files and runs to its end right here.
    // Its status is returned as if parsing had ended the run, so run() never sees this name.
    if (args[0] == "mesh") return mesh_command({args.begin() + 1, args.end()});
    c.name = args[0];
    const std::string& command = c.name;
    if (command != "dump" && command != "info" && command != "svg" && command != "dxf" &&
        command != "png") {
        return usage_error("unknown command '" + command + "'");
    }
    // Options are accepted only with the commands they belong to. One that exists but does not
    // fit, such as --json with svg, falls through to the unknown option message, which names the
    // command.
    const bool draws = command == "svg" || command == "dxf" || command == "png";
    std::optional<std::string> file;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the word after the option and moves i past it, or returns false at the end of
        // the line. The reference a still names the option afterwards, because args itself does
        // not change, so the messages can go on using it.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if ((a == "-o" || a == "--output") && draws) {
            if (!value(v)) return usage_error("option " + a + " needs a file name");
            c.out = v;
        } else if (a == "--units" && draws) {
            std::optional<dsn::Units> units;
            // Stays empty both when the value is missing and when the name is not known, so one
            // message covers the two cases.
            if (value(v)) units = dsn::units_named(v);
            if (!units) return usage_error("option --units needs in, mm or cm");
            c.units = *units;
        } else if (a == "--json" && command == "dump") {
            c.json = true;
        } else if (a == "--circles" && command == "svg") {
            c.svg.circles = true;
        } else if ((a == "--pitch-radius" || a == "--base-radius") && command == "svg") {
            double r;
            // The order matters: v is filled by the first call, and r is read further down only
            // when both calls succeeded.
            if (!value(v) || !parse_real(v, r)) {
                return usage_error("option " + a + " needs a positive radius");
            }
            (a == "--pitch-radius" ? c.svg.pitch_radius : c.svg.base_radius) = r;
            // A radius is of use only with the circles drawn, so giving one switches them on.
            c.svg.circles = true;
        } else if (a == "--size" && command == "png") {
            double s;
            // Read as a real number and then held to whole values in range: 512.5 and 8 are
            // refused. The range also makes the cast to int below exact.
            if (!value(v) || !parse_real(v, s) || s != std::floor(s) || s < 16 || s > 16384) {
                return usage_error("option --size needs a whole number of pixels, 16 to 16384");
            }
            c.size = static_cast<int>(s);
        } else if (a == "--help" || a == "-h") {
            // Help asked for after a command ends the run at once, before the check that a file
            // was given.
            std::fputs(usage_text, stdout);
            return finish_stdout() ? exit_ok : exit_bad_file;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage_error("unknown option '" + a + "' for " + command);
        } else if (!file) {
            file = a;
        } else {
            return usage_error("more than one file given");
        }
    }
    // Checked after the loop, because the file may stand before, between or after the options.
    if (!file) return usage_error(command + " needs a design file");
    c.file = *file;
    // Copied only now, since --units may come anywhere on the line. The SVG writer takes its units
    // from these options, while DXF and PNG are handed c.units directly.
    c.svg.units = c.units;
    return std::nullopt;
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A temporary file for a copy of an input that cannot be read twice (a pipe, a device), in
// $TMPDIR or /tmp; it has no name, so it goes when it is closed. Made unnamed from the start
// where the file system can (O_TMPFILE), so that no signal can leave it behind; elsewhere named
// for the moment between making and unlinking it.
FileHandle make_spool(const std::string& path) {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string dir = folder && *folder ? folder : "/tmp";
    // The mode lets only the owner open the file, and O_CLOEXEC keeps the descriptor from any
    // program started later.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::string name;
    if (fd < 0) {
        // mkstemp writes the name it chose over the six X's, so it needs the string's own writable
        // buffer. A name that is not empty later tells that this way was taken.
        name = dir + "/dsn-input-XXXXXX";
        fd = ::mkstemp(name.data());
    }
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
    // Done before the check of f, so that the name also goes when the stream could not be made.
    // The open descriptor keeps the contents readable.
    if (!name.empty() && fd >= 0) ::unlink(name.c_str());
    if (!f) {
        // Saved before close(), which may set errno itself and hide the real reason.
        int error = errno;
        if (fd >= 0) ::close(fd);
        // Caught in run(), which prints the text with the system's reason and ends with status 2.
        throw std::system_error(error, std::generic_category(),
                                "cannot make a temporary file to read " + path + " twice");
    }
    return FileHandle(f, std::fclose);
}

// The output of svg, dxf and png: -o OUT, else FILE with the extension of the output.
std::string output_name(const Command& c) {
    // The command's name doubles as the extension: svg on gear.dsn writes gear.svg. A new drawing
    // command would have to keep to this, or get its own rule here.
    return c.out.value_or(default_output(c.file, ("." + c.name).c_str()));
}

// Runs a command on its open input. Throws what reading the file throws.
int run_command(const Command& c, std::FILE* in) {
    // Leaves before any copy is made, because a dump reads the file just once, from front to back.
    if (c.name == "dump") return dump(in, c.file, c.json);
    struct stat st;
    // Only a regular file can be relied on to be read again from its start. When fstat itself
    // fails, the input counts as not plain, which costs a copy but still works.
    const bool plain = ::fstat(::fileno(in), &st) == 0 && S_ISREG(st.st_mode);
    // The copy is written while the input is read: a file-size limit must fail that write
    // ("cannot keep a copy of ...: File too large"), not end dsn by SIGXFSZ.
    std::unique_ptr<base::HoldWriteSignals> spool_signals_held;
    // Stays null for a regular file, and passes then gets a null pointer as its copy.
    FileHandle spool(nullptr, std::fclose);
    if (!plain) {
        spool_signals_held = std::make_unique<base::HoldWriteSignals>();
        spool = make_spool(c.file);
    }
    // Borrows the raw pointers of both files. The spool is declared earlier and the caller holds
    // the input, so both outlive it.
    dsn::StreamPasses passes(in, c.file, spool.get());
    if (c.name == "info") {
        dsn::Survey s = dsn::survey(passes);
        return info(c.file, s, passes);
    }
    // The survey is the first reading; the drawing below is written from a further one over the
    // same passes. For DXF the survey also gets that format's own function for the end of an arc,
    // so that its joins agree with what the DXF writer puts out.
    dsn::Survey s = dsn::survey(passes, c.name == "dxf" ? dsn::dxf_arc_end : nullptr);
    const std::string target = output_name(c);
    if (c.name == "svg") {
        return write_output_status(target, [&](std::FILE* f) {
            dsn::TextOut out(f);
            dsn::write_svg(passes, s, c.svg, out);
            // Text still held back may fail only now, so the flush decides the result. EIO stands
            // in when errno is 0, because the message would otherwise read as a success.
            return out.flush() ? std::string() : std::string(std::strerror(errno ? errno : EIO));
        });
    }
    if (c.name == "dxf") {
        return write_output_status(target, [&](std::FILE* f) {
            dsn::TextOut out(f);
            dsn::write_dxf(passes, s, c.units, out);
            return out.flush() ? std::string() : std::string(std::strerror(errno ? errno : EIO));
        });
    }
#ifdef DSN_HAVE_PNG
    // What is left must be png: parse_arguments() lets no other names through, and mesh has
    // already returned there. The writer takes the file itself and not a text writer.
    return write_output_status(
        target, [&](std::FILE* f) { return dsn::write_png(passes, s, c.size, c.units, f); });
#else
    // Not reached from run(), which turns png away earlier in a build without it; it gives the
    // function a value on this path.
    return exit_bad_file;
#endif
}

// Opens the input and runs the command, telling what went wrong with the file.
int run(const Command& c) {
#ifndef DSN_HAVE_PNG
    // Comes before the files are looked at, so that a missing input does not hide the real reason.
    if (c.name == "png") {
        std::fprintf(stderr, "dsn: this dsn was built without PNG support (cairo)\n");
        return exit_bad_file;
    }
#endif
    if (c.name == "svg" || c.name == "dxf" || c.name == "png") {
        // The name is worked out here for the checks and again in run_command() for the writing;
        // both use output_name(), so they cannot differ.
        const std::string target = output_name(c);
        // A dash means standard output, which svg and dxf accept but png does not.
        if (c.name == "png" && target == "-") return usage_error("png needs an output file");
        // Must come before the output is written: the drawing commands read the input more than
        // once, so writing over it would destroy what is still to be read.
        if (output_is_input(target, c.file)) return exit_bad_file;
    }
    // The handle closes the file on each way out, including the exceptions caught below. Its
    // deleter is not called for a null pointer, so a failed open needs no special care.
    FileHandle in(std::fopen(c.file.c_str(), "rb"), std::fclose);
    if (!in) {
        std::fprintf(stderr, "dsn: cannot open %s: %s\n", c.file.c_str(), std::strerror(errno));
        return exit_bad_file;
    }
    // The handlers print and fall through to the common return, so a bad file, one that is too
    // large and a system error all end with 2. Only a FormatError is called an invalid design
    // file. Running out of memory is not caught here and goes on to main().
    try {
        return run_command(c, in.get());
    } catch (const dsn::FormatError& e) {
        std::fprintf(stderr, "dsn: %s: not a valid design file: %s\n", c.file.c_str(), e.what());
    } catch (const dsn::TooLarge& e) {
        std::fprintf(stderr, "dsn: %s: %s\n", c.file.c_str(), e.what());

    } catch (const std::system_error& e) {
        std::fprintf(stderr, "dsn: %s\n", e.what());
    }
    return exit_bad_file;
}

}  // namespace

// Installs the signal cleanup before any file can be made, then parses and runs. A status from
// parse_arguments() ends the program at once; otherwise the filled Command goes to run().
int main(int argc, char** argv) {
    // An interrupted conversion leaves no temporary file behind, and ends as the signal would.
    base::install_signal_cleanup();
    // Covers the parsing as well as the run, because mesh does its whole work inside
    // parse_arguments().
    try {
        Command c;
        // The program's own name is left out, so args[0] is the command.
        if (std::optional<int> status = parse_arguments({argv + 1, argv + argc}, c)) return *status;
        return run(c);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "dsn: out of memory\n");
        return exit_bad_file;
    }
}
