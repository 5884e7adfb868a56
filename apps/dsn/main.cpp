// The dsn tool: looks into design files. dump lists every record, info checks the outline, and
// svg, dxf and png convert the drawing for other programs.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "base/output_file.hpp"
#include "base/signal_cleanup.hpp"
#include "dsn/curves.hpp"
#include "dsn/outline.hpp"
#include "dsn/reader.hpp"
#include "dsn/writers.hpp"
#include "mesh_command.hpp"
#ifdef DSN_HAVE_PNG
#include "dsn/png.hpp"
#endif

namespace {

// Exit statuses.
constexpr int exit_ok = 0;
constexpr int exit_open_outline = 1;
constexpr int exit_bad_file = 2;
constexpr int exit_usage = 64;

constexpr double pi = 3.14159265358979323846;

const char* const usage_text =
    "Usage: dsn COMMAND FILE [OPTIONS]\n"
    "Looks into a design file (*.dsn) and converts its drawing.\n"
    "\n"
    "Commands:\n"
    "  dump FILE [--json]        list the header and every record with its fields; with\n"
    "                            --json one JSON object per line, the header first\n"
    "  info FILE                 the header, the records by kind, the radii of the outline,\n"
    "                            the number of teeth, and whether the outline is closed and\n"
    "                            tangent-continuous, with every gap and corner\n"
    "  svg FILE [-o OUT] [--circles] [--pitch-radius R] [--base-radius R]\n"
    "                            an SVG drawing in inches, y up; --circles adds the outside,\n"
    "                            root and base circles and, when its radius is given, the pitch\n"
    "                            circle (the base circle is found from the involute flanks\n"
    "                            unless --base-radius gives it)\n"
    "  dxf FILE [-o OUT]         an ASCII DXF (release 2000) in inches for CAD and CAM programs\n"
    "  png FILE [-o OUT] [--size PIXELS]\n"
    "                            a preview picture, PIXELS on its longer side (default 512)\n"
    "  mesh PINION GEAR --centre-distance D [--steps K] [--json] [--svg OUT] [--png OUT]\n"
    "                            turns the pinion through one pitch against the gear and\n"
    "                            reports backlash, transmission error, contact ratio,\n"
    "                            clearances and interference; --svg and --png draw the pair\n"
    "                            at its tightest step\n"
    "\n"
    "OUT defaults to FILE with the extension of the output; \"-o -\" writes an SVG or DXF to\n"
    "standard output.\n"
    "\n"
    "Exit status: 0 done; 1 the outline is open (info) or the gears interfere (mesh); 2 the file\n"
    "cannot be read, is not a valid design file (for mesh: not a whole gear), or the output "
    "cannot\n"
    "be written; 64 wrong usage.\n";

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
    for (unsigned char c : s) {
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

std::string record_label(const dsn::Drawing& d, std::size_t i) {
    const dsn::Record& r = d.records[i];
    return "record " + std::to_string(i) + " (" + dsn::record_type_name(r.type) + " at offset " +
           std::to_string(r.offset) + ")";
}

std::string end_label(const dsn::Drawing& d, const dsn::EndRef& e) {
    return record_label(d, e.record) + (e.at_end ? " end" : " start");
}

bool finish_stdout() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "dsn: cannot write to standard output\n");
        return false;
    }
    return true;
}

void print_header(const dsn::Drawing& d) {
    std::printf("format version %u, header length %u bytes\n", d.header.version, d.header.length);
    std::printf("producer %s, version %s\n", quoted(d.header.producer).c_str(),
                quoted(d.header.producer_version).c_str());
    std::printf("text 1 %s, text 2 %s\n", quoted(d.header.text1).c_str(),
                quoted(d.header.text2).c_str());
}

int dump(const dsn::Drawing& d) {
    print_header(d);
    for (std::size_t i = 0; i < d.records.size(); ++i) {
        const dsn::Record& r = d.records[i];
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
                std::printf("  node %zu: point %s tangent %s h %s\n", k,
                            point_text(n.point).c_str(), point_text(n.tangent).c_str(),
                            num(n.h).c_str());
            }
        } else if (const dsn::LayerName* n = std::get_if<dsn::LayerName>(&r.body)) {
            std::printf("  name %s\n", quoted(n->name).c_str());
        }
    }
    return finish_stdout() ? exit_ok : exit_bad_file;
}

int info(const std::string& path, const dsn::Drawing& d) {
    dsn::Outline o = dsn::analyse_outline(d);
    std::printf("file %s\n", path.c_str());
    print_header(d);

    std::map<std::uint8_t, std::size_t> by_type;
    std::map<std::uint8_t, std::size_t> by_color;
    for (const dsn::Record& r : d.records) {
        ++by_type[r.type];
        if (dsn::is_curve(r)) ++by_color[r.color];
    }
    std::printf("records: %zu\n", d.records.size());
    for (const auto& [type, count] : by_type) {
        std::printf("  %s: %zu\n", dsn::record_type_name(type), count);
    }
    std::map<std::uint8_t, std::string> names = dsn::layer_names(d);
    for (const auto& [layer, name] : names) {
        std::size_t count = 0;
        for (const dsn::Record& r : d.records) count += dsn::is_curve(r) && r.layer == layer;
        if (count) std::printf("layer %u %s: %zu curves\n", layer, quoted(name).c_str(), count);
    }
    for (const auto& [color, count] : by_color) {
        std::printf("colour %u (%s): %zu curves\n", color, dsn::color_name(color), count);
    }
    if (o.curve_count == 0) {
        std::printf("outline: open (the file holds no lines, arcs or splines)\n");
        return finish_stdout() ? exit_open_outline : exit_bad_file;
    }
    std::printf("outside radius %s (largest distance from the centre)\n",
                num(o.largest_radius).c_str());
    std::printf("root radius %s (smallest distance from the centre)\n",
                num(o.smallest_radius).c_str());
    std::printf("teeth: %d\n", o.tooth_count);
    std::size_t closed_chains = 0;
    for (const dsn::Chain& c : o.chains) closed_chains += c.closed;
    std::printf("chains: %zu (%zu closed)\n", o.chains.size(), closed_chains);
    if (!o.degenerate.empty()) {
        // A fillet of radius 0 or a line of length 0: the pieces beside it meet directly.
        std::printf("left out, having no extent: %zu records:", o.degenerate.size());
        for (std::size_t i : o.degenerate) std::printf(" %zu", i);
        std::printf("\n");
    }
    std::printf("join tolerance %s\n", num(o.join_tolerance).c_str());
    if (o.closed()) {
        std::printf("outline: closed\n");
    } else {
        std::printf("outline: open (%zu gaps, %zu loose ends, %zu branch points)\n", o.gaps.size(),
                    o.loose_ends.size(), o.branches.size());
    }
    for (const dsn::Gap& g : o.gaps) {
        std::printf("  gap of %s between %s at %s and %s at %s\n", num(g.distance).c_str(),
                    end_label(d, g.a).c_str(), plane_point_text(g.point_a).c_str(),
                    end_label(d, g.b).c_str(), plane_point_text(g.point_b).c_str());
    }
    for (const dsn::EndRef& e : o.loose_ends) {
        dsn::Point p = o.junctions[*o.junction_of(e.record, e.at_end)].point;
        std::printf("  loose end: %s at %s\n", end_label(d, e).c_str(),
                    plane_point_text(p).c_str());
    }
    for (std::size_t j : o.branches) {
        std::printf("  %zu ends meet at %s:", o.junctions[j].ends.size(),
                    plane_point_text(o.junctions[j].point).c_str());
        for (const dsn::EndRef& e : o.junctions[j].ends) {
            std::printf(" record %zu%s", e.record, e.at_end ? " end" : " start");
        }
        std::printf("\n");
    }
    if (o.corners.empty()) {
        std::printf("tangent-continuous: %s\n", o.closed() ? "yes" : "yes where the ends meet");
    } else {
        std::printf("tangent-continuous: no (%zu corners)\n", o.corners.size());
        for (const dsn::Corner& c : o.corners) {
            std::printf("  corner of %s degrees between %s and %s at %s\n",
                        num(c.turn * 180 / pi).c_str(), end_label(d, c.a).c_str(),
                        end_label(d, c.b).c_str(), plane_point_text(c.point).c_str());
        }
    }
    if (!finish_stdout()) return exit_bad_file;
    return o.closed() ? exit_ok : exit_open_outline;
}

std::string default_output(const std::string& path, const char* extension) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? path.substr(0, dot)
                           : path;
    return stem + extension;
}

// Writes `text` to the output through the output policy shared with cogmaker: a plain file
// through a temporary file beside it, renamed over it when complete, so that a failed or
// interrupted write never leaves a cut-short file under the user's name; a device or pipe in
// place; a symbolic link's target, keeping the link.
int write_output(const std::string& out, const std::string& text) {
    if (out == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return finish_stdout() ? exit_ok : exit_bad_file;
    }
    base::OutputFile file;
    const int fd = file.open(out);
    if (fd < 0) {
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), file.reason().c_str());
        return exit_bad_file;
    }
    int error = 0;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && file.finish() != 0) error = errno;
    if (error != 0) {
        file.abandon();
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), std::strerror(error));
        return exit_bad_file;
    }
    return exit_ok;
}

#ifdef DSN_HAVE_PNG
int write_png_output(const std::string& out, const dsn::Drawing& d, const dsn::Outline& o,
                     int size) {
    base::OutputFile file;
    const int fd = file.open(out);
    if (fd < 0) {
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), file.reason().c_str());
        return exit_bad_file;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), std::strerror(error));
        return exit_bad_file;
    }
    std::string problem = dsn::write_png(d, o, stream, size);
    errno = 0;
    if (std::fclose(stream) != 0 && problem.empty()) problem = std::strerror(errno);
    if (problem.empty() && file.finish() != 0) problem = std::strerror(errno);
    if (!problem.empty()) {
        file.abandon();
        std::fprintf(stderr, "dsn: cannot write %s: %s\n", out.c_str(), problem.c_str());
        return exit_bad_file;
    }
    return exit_ok;
}
#endif

// An output that is the design file being read (a link to it, another spelling, a hard link)
// would be destroyed by the conversion: refused before anything is read or written.
bool output_is_input(const std::string& out, const std::string& in) {
    if (out == "-" || !base::same_file(out, in)) return false;
    std::fprintf(stderr,
                 "dsn: cannot write %s: it is the same file as the design file %s being read\n",
                 out.c_str(), in.c_str());
    return true;
}

bool parse_real(const std::string& text, double& value) {
    // Plain decimal numbers only; strtod reads them the same in the C locale the tool runs in.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0;
}

}  // namespace

static int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_error("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(usage_text, stdout);
        return finish_stdout() ? exit_ok : exit_bad_file;
    }
    const std::string command = args[0];
    if (command == "mesh") return mesh_command({args.begin() + 1, args.end()});
    if (command != "dump" && command != "info" && command != "svg" && command != "dxf" &&
        command != "png") {
        return usage_error("unknown command '" + command + "'");
    }

    std::optional<std::string> file, out;
    dsn::SvgOptions svg;
    int size = 512;
    bool json = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        bool takes_output = command == "svg" || command == "dxf" || command == "png";
        if ((a == "-o" || a == "--output") && takes_output) {
            if (!value(v)) return usage_error("option " + a + " needs a file name");
            out = v;
        } else if (a == "--json" && command == "dump") {
            json = true;
        } else if (a == "--circles" && command == "svg") {
            svg.circles = true;
        } else if ((a == "--pitch-radius" || a == "--base-radius") && command == "svg") {
            double r;
            if (!value(v) || !parse_real(v, r)) {
                return usage_error("option " + a + " needs a positive radius");
            }
            (a == "--pitch-radius" ? svg.pitch_radius : svg.base_radius) = r;
            svg.circles = true;
        } else if (a == "--size" && command == "png") {
            double s;
            if (!value(v) || !parse_real(v, s) || s != std::floor(s) || s < 16 || s > 16384) {
                return usage_error("option --size needs a whole number of pixels, 16 to 16384");
            }
            size = static_cast<int>(s);
        } else if (a == "--help" || a == "-h") {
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
    if (!file) return usage_error(command + " needs a design file");

#ifndef DSN_HAVE_PNG
    (void)size;
    if (command == "png") {
        std::fprintf(stderr, "dsn: this dsn was built without PNG support (cairo)\n");
        return exit_bad_file;
    }
#endif

    std::string target;
    if (command == "svg" || command == "dxf" || command == "png") {
        target = out.value_or(default_output(*file, ("." + command).c_str()));
        if (command == "png" && target == "-") return usage_error("png needs an output file");
        if (output_is_input(target, *file)) return exit_bad_file;
    }

    dsn::Drawing d;
    try {
        d = dsn::read_file(*file);
    } catch (const dsn::FormatError& e) {
        std::fprintf(stderr, "dsn: %s: not a valid design file: %s\n", file->c_str(), e.what());
        return exit_bad_file;
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "dsn: %s\n", e.what());
        return exit_bad_file;
    }

    if (command == "dump" && json) {
        std::fputs(dsn::to_json_lines(d).c_str(), stdout);
        return finish_stdout() ? exit_ok : exit_bad_file;
    }
    if (command == "dump") return dump(d);
    if (command == "info") return info(*file, d);
    dsn::Outline o = dsn::analyse_outline(d);
    if (command == "svg") return write_output(target, dsn::to_svg(d, o, svg));
    if (command == "dxf") return write_output(target, dsn::to_dxf(d, o));
#ifdef DSN_HAVE_PNG
    return write_png_output(target, d, o, size);
#endif
    return exit_ok;
}

int main(int argc, char** argv) {
    // An interrupted conversion leaves no temporary file behind, and ends as the signal would.
    base::install_signal_cleanup();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "dsn: out of memory\n");
        return exit_bad_file;
    }
}
