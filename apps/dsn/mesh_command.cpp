// dsn mesh: reads two gears, places them at the given centre distance (or, without one, at the
// distance where they mesh with no play), turns the pinion through one angular pitch and reports
// the backlash, the transmission error, the contact ratio, the clearances, the tip shortening
// that restores the standard clearance and any interference, as text or JSON, with an optional
// picture of the pair.
#include "mesh_command.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "dsn/mesh.hpp"
#include "dsn/reader.hpp"
#include "exit_status.hpp"
#include "output.hpp"
#ifdef DSN_HAVE_PNG
#include "dsn/mesh_png.hpp"
#endif

namespace {

using dsn_tool::exit_bad_file;
using dsn_tool::exit_usage;
constexpr int exit_meshes = dsn_tool::exit_ok;
// mesh's second outcome.
constexpr int exit_interference = 1;

const char* const mesh_usage =
    "Usage: dsn mesh PINION.dsn GEAR.dsn [--centre-distance D] [--steps K] [--json]\n"
    "                [--pressure-angle DEG] [--svg FILE] [--png FILE]\n";

int mesh_usage_error(const std::string& message) {
    std::fprintf(stderr, "dsn: %s\n%s%s", message.c_str(), mesh_usage,
                 "Try 'dsn --help' for the commands and options.\n");
    return exit_usage;
}

bool positive_number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0;
}

std::optional<dsn::MeshInput> load(const std::string& path) {
    try {
        return dsn::read_mesh_input(path);
    } catch (const dsn::FormatError& e) {
        std::fprintf(stderr, "dsn: %s: not a valid design file: %s\n", path.c_str(), e.what());
    } catch (const dsn::MeshError& e) {
        std::fprintf(stderr, "dsn: %s: %s\n", path.c_str(), e.what());
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "dsn: %s\n", e.what());
    }
    return std::nullopt;
}

// What "dsn mesh" was asked to do.
struct MeshRequest {
    std::vector<std::string> files;
    std::optional<double> centre_distance;  // none: the tight mesh
    int steps = 200;
    double pressure_angle = 20;  // of the rack that cut both gears, for the tip shortening
    bool json = false;
    std::optional<std::string> svg, png;
};

// Reads the words after "mesh" into `request`; the exit status when the command ends here (wrong
// usage, --help), nothing when it goes on.
std::optional<int> parse_mesh_arguments(const std::vector<std::string>& args,
                                        MeshRequest& request) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--centre-distance" || a == "--center-distance") {
            double d;
            if (!value(v) || !positive_number(v, d)) {
                return mesh_usage_error("option --centre-distance needs a positive distance");
            }
            request.centre_distance = d;
        } else if (a == "--pressure-angle") {
            double degrees;
            if (!value(v) || !positive_number(v, degrees) || !(degrees < 90)) {
                return mesh_usage_error(
                    "option --pressure-angle needs an angle in degrees, above 0 and below 90");
            }
            request.pressure_angle = degrees;
        } else if (a == "--steps") {
            double k;
            if (!value(v) || !positive_number(v, k) || k != std::floor(k) || k > 1000000) {
                return mesh_usage_error("option --steps needs a whole number, 1 to 1000000");
            }
            request.steps = static_cast<int>(k);
        } else if (a == "--json") {
            request.json = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(mesh_usage, stdout);
            std::fputs("See 'dsn --help' for what it reports and its exit status.\n", stdout);
            return std::fflush(stdout) == 0 ? exit_meshes : exit_bad_file;
        } else if (a == "--svg" || a == "--png") {
            if (!value(v) || v.empty())
                return mesh_usage_error("option " + a + " needs a file name");
            (a == "--svg" ? request.svg : request.png) = v;
        } else if (!a.empty() && a[0] == '-') {
            return mesh_usage_error("unknown option '" + a + "' for mesh");
        } else {
            request.files.push_back(a);
        }
    }
    if (request.files.size() != 2)
        return mesh_usage_error("mesh needs two design files, the pinion's and the gear's");
#ifndef DSN_HAVE_PNG
    if (request.png) {
        std::fprintf(stderr, "dsn: this dsn was built without PNG support (cairo)\n");
        return exit_bad_file;
    }
#endif
    for (const std::optional<std::string>* out : {&request.svg, &request.png}) {
        if (*out && (dsn_tool::output_is_input(**out, request.files[0]) ||
                     dsn_tool::output_is_input(**out, request.files[1]))) {
            return exit_bad_file;
        }
    }
    return std::nullopt;
}

// The pictures of the pair at its worst step; false, with a message, when one was not written.
bool write_mesh_pictures(const MeshRequest& request, const dsn::MeshInput& pinion,
                         const dsn::MeshInput& gear, const dsn::MeshReport& report) {
    dsn::MeshScene scene = dsn::mesh_scene(pinion, gear, report, report.worst_step);
    if (request.svg && !dsn_tool::write_output(*request.svg, [&](std::FILE* f) {
            const std::string text = dsn::mesh_svg(scene);
            errno = 0;
            return std::fwrite(text.data(), 1, text.size(), f) == text.size()
                       ? std::string()
                       : std::string(std::strerror(errno ? errno : EIO));
        })) {
        return false;
    }
#ifdef DSN_HAVE_PNG
    if (request.png && !dsn_tool::write_output(*request.png, [&](std::FILE* f) {
            return dsn::write_mesh_png(scene, f, 960);
        })) {
        return false;
    }
#endif
    return true;
}

}  // namespace

int mesh_command(const std::vector<std::string>& args) {
    MeshRequest request;
    if (const std::optional<int> ended = parse_mesh_arguments(args, request)) return *ended;
    const std::vector<std::string>& files = request.files;

    std::optional<dsn::MeshInput> pinion_file = load(files[0]);
    if (!pinion_file) return exit_bad_file;
    // A file given twice is read once.
    std::optional<dsn::MeshInput> gear_file;
    if (files[1] != files[0]) {
        gear_file = load(files[1]);
        if (!gear_file) return exit_bad_file;
    }
    const dsn::MeshInput* pinion = &*pinion_file;
    const dsn::MeshInput* gear = gear_file ? &*gear_file : pinion;

    dsn::MeshReport report;
    try {
        report = dsn::analyse_mesh(*pinion, *gear,
                                   dsn::MeshOptions{request.centre_distance.value_or(0),
                                                    request.steps, request.pressure_angle});
    } catch (const dsn::MeshError& e) {
        // A file that is no whole gear cannot be meshed; a distance that brings no contact is
        // a wrong request.
        if (e.about_distance()) return mesh_usage_error(e.what());
        std::fprintf(stderr, "dsn: %s\n", e.what());
        return exit_bad_file;
    }
    report.pinion_name = files[0];
    report.gear_name = files[1];

    if (request.json) {
        std::fputs(dsn::mesh_json(report).c_str(), stdout);
    } else {
        for (const std::string& line : dsn::mesh_text(report)) std::printf("%s\n", line.c_str());
    }
    if ((request.svg || request.png) && !write_mesh_pictures(request, *pinion, *gear, report)) {
        return exit_bad_file;
    }
    if (!dsn_tool::finish_stdout()) return exit_bad_file;
    return report.meshes() ? exit_meshes : exit_interference;
}
