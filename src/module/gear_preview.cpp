// The gear dialog's preview: the run's own stages (configuration, tooth check, header and gear)
// write into a stream in memory, on a saved copy of the module's records and with their messages
// kept back; the design-file reader decodes what they wrote, and its curves become the picture.
#include "module/gear_preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/c_locale.hpp"
#include "dsn/curves.hpp"
#include "dsn/reader.hpp"
#include "gear/abort.hpp"
#include "gear/config/config_scanner.hpp"
#include "gear/config/configuration.hpp"
#include "gear/tooth/tooth_driver.hpp"
#include "gear/tooth/tooth_state.hpp"
#include "gear/tooth/tooth_validation.hpp"
#include "host/front_end.hpp"
#include "host/host.hpp"

namespace gear {

namespace {

// Every module-wide value the run's stages write (see gear/module_state.hpp), saved when made
// and put back when destroyed: the records and the state of the configuration scanner and the
// tooth stages.
class SavedModuleState {
  public:
    SavedModuleState()
        : parameters_(GearParameters),
          run_(run_state),
          proportions_(ToothProportions),
          math_(math),
          tooth_(copy_tooth_state()),
          cursor_(save_scan_cursor()) {}
    ~SavedModuleState() {
        GearParameters = parameters_;
        run_state = run_;
        ToothProportions = proportions_;
        math = math_;
        restore_tooth_state(tooth_);
        restore_scan_cursor(cursor_);
    }
    SavedModuleState(const SavedModuleState&) = delete;
    SavedModuleState& operator=(const SavedModuleState&) = delete;

  private:
    GearParameterRecord parameters_;
    RunStateRecord run_;
    ToothProportionRecord proportions_;
    MathConstants math_;
    ToothStateCopy tooth_;
    ScanCursor cursor_;
};

// A stream in memory that the gear is written to, and its bytes once closed.
class MemoryStream {
  public:
    MemoryStream() { stream_ = open_memstream(&data_, &size_); }
    ~MemoryStream() {
        Close();
        std::free(data_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::FILE* Stream() const { return stream_; }
    std::span<const std::uint8_t> Close() {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
        return {reinterpret_cast<const std::uint8_t*>(data_), size_};
    }

  private:
    std::FILE* stream_ = nullptr;
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// What the stages said, in the order they said it: message lines and box texts.
std::vector<std::string> messages_of(const host::RecordingFrontEnd& recorded, bool info_only) {
    std::vector<std::string> texts;
    for (const auto& event : recorded.events) {
        const bool box = event.kind == host::RecordingFrontEnd::Kind::box;
        const bool line = event.kind == host::RecordingFrontEnd::Kind::line;
        if (info_only ? (box && event.box == host::BoxKind::info) : (box || line)) {
            std::string text = event.text;
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            texts.push_back(text);
        }
    }
    return texts;
}

dialog::PicturePath circle(double radius, dialog::Colour colour) {
    dialog::PicturePath path;
    path.colour = colour;
    path.dashed = true;
    constexpr int steps = 720;
    for (int i = 0; i <= steps; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / steps;
        path.points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return path;
}

// Where a path crosses the circle of radius `radius`: the polar angles of the crossings.
std::vector<double> crossings(const std::vector<dialog::PicturePoint>& points, double radius) {
    std::vector<double> angles;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const dialog::PicturePoint a = points[i - 1], b = points[i];
        const double ra = std::hypot(a.x, a.y) - radius;
        const double rb = std::hypot(b.x, b.y) - radius;
        if (ra * rb > 0.0 || ra == rb) continue;
        const double t = ra / (ra - rb);
        angles.push_back(std::atan2(a.y + t * (b.y - a.y), a.x + t * (b.x - a.x)));
    }
    return angles;
}

std::vector<dialog::PicturePoint> points_of(const dsn::Record& record, double chord) {
    std::vector<dialog::PicturePoint> points;
    for (const dsn::Point& p : dsn::sample_curve(record, chord)) points.push_back({p.x, p.y});
    return points;
}

// The tooth's thickness on the pitch circle, measured on the written outline: the arc between
// the two places nearest the tooth's centre line (+y) where the outline crosses the pitch
// circle. The drawn paths find the two curves that cross there; those two are then sampled
// finely (chords of a billionth of the radius), so the figure is true to six digits.
std::optional<double> thickness_on_pitch_circle(const dsn::Drawing& drawing,
                                                const std::vector<std::size_t>& records,
                                                const std::vector<dialog::PicturePath>& outline,
                                                double pitch_radius) {
    const double centre = std::numbers::pi / 2.0;
    std::optional<std::size_t> left_record, right_record;
    double left = 0.0, right = 0.0;
    for (std::size_t k = 0; k < outline.size(); ++k) {
        for (const double angle : crossings(outline[k].points, pitch_radius)) {
            if (angle >= centre && (!left_record || angle < left)) {
                left = angle;
                left_record = records[k];
            }
            if (angle < centre && (!right_record || angle > right)) {
                right = angle;
                right_record = records[k];
            }
        }
    }
    if (!left_record || !right_record) return std::nullopt;
    const double fine = pitch_radius * 1e-9;
    auto nearest = [&](std::size_t record, double coarse) {
        double best = coarse;
        bool found = false;
        for (const double angle :
             crossings(points_of(drawing.records[record], fine), pitch_radius)) {
            if (!found || std::abs(angle - coarse) < std::abs(best - coarse)) best = angle;
            found = true;
        }
        return best;
    };
    return pitch_radius * (nearest(*left_record, left) - nearest(*right_record, right));
}

constexpr dialog::Colour outline_colour{0, 0, 0};
constexpr dialog::Colour pitch_colour{0, 0, 200};
constexpr dialog::Colour base_colour{0, 140, 0};
constexpr dialog::Colour root_colour{200, 0, 0};

// The drawing's curves as paths of the picture, each with the record it was drawn from, and the
// box round all of their points (none when the drawing has no curve).
struct DrawnOutline {
    std::vector<dialog::PicturePath> paths;
    std::vector<std::size_t> records;
    bool empty = true;
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

DrawnOutline draw_outline(const dsn::Drawing& drawing, double outside_radius) {
    // Chords of a thousandth of the gear's size: finer than the pane's pixels.
    const double chord = outside_radius * 1e-3;
    DrawnOutline outline;
    for (std::size_t index = 0; index < drawing.records.size(); ++index) {
        const dsn::Record& record = drawing.records[index];
        if (!dsn::is_curve(record)) continue;
        outline.records.push_back(index);
        dialog::PicturePath path;
        path.colour = outline_colour;
        for (const dsn::Point& p : dsn::sample_curve(record, chord)) {
            path.points.push_back({p.x, p.y});
            if (outline.empty) {
                outline.min_x = outline.max_x = p.x;
                outline.min_y = outline.max_y = p.y;
                outline.empty = false;
            }
            outline.min_x = std::min(outline.min_x, p.x);
            outline.max_x = std::max(outline.max_x, p.x);
            outline.min_y = std::min(outline.min_y, p.y);
            outline.max_y = std::max(outline.max_y, p.y);
        }
        outline.paths.push_back(std::move(path));
    }
    return outline;
}

// A whole gear is seen whole; one tooth is seen close up, with the circles running through.
void set_view(const DrawnOutline& outline, double outside_radius, bool whole_gear,
              dialog::CPicture& picture) {
    if (whole_gear || outline.empty) {
        const double r = outside_radius;
        picture.view_min = {-r, -r};
        picture.view_max = {r, r};
    } else {
        const double margin =
            0.1 * std::max(outline.max_x - outline.min_x, outline.max_y - outline.min_y);
        picture.view_min = {outline.min_x - margin, outline.min_y - margin};
        picture.view_max = {outline.max_x + margin, outline.max_y + margin};
    }
}

// The run's stages on the module's records, which the caller has saved; true with the design
// file's bytes in `bytes`, or false with why not in `why`.
bool run_stages(const GearParameterRecord& values, std::vector<std::uint8_t>& bytes,
                std::vector<std::string>& why, std::vector<std::string>& notes) {
    host::RecordingFrontEnd recorded;
    const host::ScopedFrontEnd quiet(recorded);

    // As Accept copies the values; a pitch below the tolerance never reaches the run.
    GearParameterRecord& record = GearParameters;
    record.diametral_pitch = values.diametral_pitch;
    record.fillet_radius = values.fillet_radius;
    record.base_fillet_radius = values.base_fillet_radius;
    record.backlash = values.backlash;
    record.num_teeth = values.num_teeth;
    record.shaved = values.shaved;
    record.whole_gear = values.whole_gear;
    record.layer = values.layer;
    record.color = values.color;
    record.pressure_angle = values.pressure_angle;
    set_math_constants();
    if (record.diametral_pitch < math.tolerance) {
        why.push_back("Diametral pitch of the gear is not given.");
        return false;
    }

    int status = -1;
    try {
        status = read_configuration();
        if (status == 0) status = validate_tooth_geometry();
        if (status == 0) {
            MemoryStream memory;
            if (memory.Stream() == nullptr) {
                why.push_back("There is no memory to draw the gear in.");
                return false;
            }
            run_state.dsn_stream = memory.Stream();
            if (host::write_design_header("", "", "Cogmaker", "Version 4.00", memory.Stream()) !=
                    0 ||
                generate_gear() != 0) {
                status = -1;
            }
            run_state.dsn_stream = nullptr;
            const std::span<const std::uint8_t> written = memory.Close();
            bytes.assign(written.begin(), written.end());
        }
    } catch (const RunAborted&) {
        status = -1;
    }
    notes = messages_of(recorded, true);
    if (status != 0) {
        why = messages_of(recorded, false);
        if (why.empty()) why.push_back("The gear could not be generated.");
        return false;
    }
    return true;
}

}  // namespace

void draw_gear_preview(const GearParameterRecord& values, dialog::CPicture& picture) {
    picture = dialog::CPicture{};
    const SavedModuleState saved;

    std::vector<std::uint8_t> bytes;
    std::vector<std::string> why, notes;
    if (!run_stages(values, bytes, why, notes)) {
        picture.notes = why;
        return;
    }

    dsn::Drawing drawing;
    try {
        drawing = dsn::parse(bytes);
    } catch (const std::exception& error) {
        picture.notes.push_back(std::string("The gear could not be read back: ") + error.what());
        return;
    }

    const ToothProportionRecord& tooth = ToothProportions;
    const double root = root_radius(tooth);
    DrawnOutline outline = draw_outline(drawing, tooth.outside_radius);
    set_view(outline, tooth.outside_radius, GearParameters.whole_gear != 0, picture);

    picture.paths.push_back(circle(tooth.pitch_radius, pitch_colour));
    picture.paths.push_back(circle(tooth.base_radius, base_colour));
    picture.paths.push_back(circle(root, root_colour));
    const std::optional<double> thickness =
        thickness_on_pitch_circle(drawing, outline.records, outline.paths, tooth.pitch_radius);
    for (dialog::PicturePath& path : outline.paths) picture.paths.push_back(std::move(path));

    std::string figures = "Outside dia. " + base::significant(2.0 * tooth.outside_radius) +
                          "   Root dia. " + base::significant(2.0 * root) +
                          "   Thickness on pitch circle " +
                          (thickness ? base::significant(*thickness) : std::string("-"));
    picture.notes.push_back(figures);
    picture.notes.push_back("Circles: pitch (blue), base (green), root (red).");
    for (const std::string& note : notes) picture.notes.push_back(note);
}

}  // namespace gear
