// The gear dialog's preview: the run's own stages (run_pipeline) write into a stream in memory,
// within a snapshot of the module's state and with their messages kept back; the design-file
// reader decodes what they wrote, and its curves become the picture.
#include "module/gear_preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/c_locale.hpp"
#include "dsn/curves.hpp"
#include "dsn/reader.hpp"
#include "gear/abort.hpp"
#include "gear/module_state.hpp"
#include "gear/part_kind.hpp"
#include "gear/tooth/rack.hpp"
#include "gear/tooth/ring.hpp"
#include "host/front_end.hpp"
#include "module/run_sequence.hpp"

namespace gear {

namespace {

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

// The part of the circle of radius `radius` about the gear's centre that the view shows, as a
// dashed path: the whole circle when the view holds the centre, else the arc between the polar
// angles of the view's corners, in chords of a sixtieth of the view's width: long enough for the
// dashes to show, and so short against the circle's radius that they stray from it by far less
// than a pixel, however large the gear seen close up.
dialog::PicturePath circle(double radius, dialog::Colour colour, dialog::PicturePoint view_min,
                           dialog::PicturePoint view_max) {
    dialog::PicturePath path;
    path.colour = colour;
    path.dashed = true;
    double from = 0.0, span = 2.0 * std::numbers::pi;
    int steps = 720;
    const bool holds_centre =
        view_min.x <= 0.0 && view_max.x >= 0.0 && view_min.y <= 0.0 && view_max.y >= 0.0;
    if (!holds_centre) {
        // A view beside the centre subtends less than half a turn: the corners' angles, taken
        // from the angle of the view's middle, hold no wrap.
        const double middle =
            std::atan2((view_min.y + view_max.y) / 2.0, (view_min.x + view_max.x) / 2.0);
        double low = 0.0, high = 0.0;
        for (const dialog::PicturePoint corner :
             {view_min, view_max, dialog::PicturePoint{view_min.x, view_max.y},
              dialog::PicturePoint{view_max.x, view_min.y}}) {
            const double off =
                std::remainder(std::atan2(corner.y, corner.x) - middle, 2.0 * std::numbers::pi);
            low = std::min(low, off);
            high = std::max(high, off);
        }
        from = middle + low;
        span = high - low;
        const double width = std::max(view_max.x - view_min.x, view_max.y - view_min.y);
        steps =
            static_cast<int>(std::clamp(std::ceil(radius * span / (width / 60.0)), 16.0, 720.0));
    }
    for (int i = 0; i <= steps; ++i) {
        const double angle = from + span * i / steps;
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

// A whole gear of more teeth than this is drawn as one tooth close up. Its teeth would be finer
// than the pane's pixels (the pane is some 300 pixels wide, so the outside circle is under 1000
// pixels round), and writing, reading back and drawing every tooth of the largest gears takes a
// quarter of a second and some 250 MB on each change of a field.
constexpr int largest_whole_gear_drawn = 1000;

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

// `shown` is the size of what the pane shows; chords of a thousandth of it are finer than the
// pane's pixels.
DrawnOutline draw_outline(const dsn::Drawing& drawing, double shown) {
    const double chord = shown * 1e-3;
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

// The run's stages on the module's records, which the caller has saved, into a stream in memory
// and with their messages kept back; true with the design file's bytes in `bytes`, or false with
// why not in `why`. The notes are the run's "Info" boxes.
bool run_stages(const GearParameterRecord& values, const AddedInputRecord& added,
                std::vector<std::uint8_t>& bytes, std::vector<std::string>& why,
                std::vector<std::string>& notes) {
    host::RecordingFrontEnd recorded;
    const host::ScopedFrontEnd quiet(recorded);
    MemoryStream memory;
    int status = -1;
    try {
        status = run_pipeline(RunPass::of_preview(values, added, memory.Stream()));
    } catch (const RunAborted&) {
        status = -1;
    }
    const std::span<const std::uint8_t> written = memory.Close();
    notes = messages_of(recorded, true);
    if (status != 0) {
        why = messages_of(recorded, false);
        if (why.empty()) why.push_back("The gear could not be generated.");
        return false;
    }
    bytes.assign(written.begin(), written.end());
    return true;
}

// A rack or a ring as the run writes it, with its figures: a rack seen whole along its pitch
// line, a ring within its rim with its pitch, base and root circles.
void draw_part_preview(const dsn::Drawing& drawing, PartKind kind, bool tooth_for_gear, int teeth,
                       dialog::CPicture& picture) {
    const ToothProportionRecord& tooth = ToothProportions;
    if (kind == PartKind::rack) {
        const RackShape r =
            rack_shape(tooth, GearParameters.backlash, GearParameters.fillet_radius,
                       GearParameters.base_fillet_radius, GearParameters.diametral_pitch);
        DrawnOutline outline = draw_outline(drawing, r.pitch * std::max(1, teeth));
        set_view(outline, 0.0, false, picture);
        dialog::PicturePath line;
        line.colour = pitch_colour;
        line.points = {{outline.min_x, 0.0}, {outline.max_x, 0.0}};
        picture.paths.push_back(std::move(line));
        for (dialog::PicturePath& path : outline.paths) picture.paths.push_back(std::move(path));
        picture.notes.push_back("Pitch " + base::significant(r.pitch) + "   Addendum " +
                                base::significant(r.addendum) + "   Dedendum " +
                                base::significant(r.dedendum) + "   Thickness on pitch line " +
                                base::significant(2.0 * r.half_thickness));
        picture.notes.push_back("Line: pitch (blue).");
        return;
    }
    // A ring's proportions are those of its tooth spaces: their outside circle is the ring's
    // root circle and their root circle the ring's tip circle.
    const double rim = ring_rim_radius(tooth, GearParameters.diametral_pitch);
    DrawnOutline outline =
        draw_outline(drawing, GearParameters.whole_gear != 0 ? rim : tooth.outside_radius);
    set_view(outline, rim, GearParameters.whole_gear != 0, picture);
    for (const auto& [radius, colour] :
         {std::pair{tooth.pitch_radius, pitch_colour}, std::pair{tooth.base_radius, base_colour},
          std::pair{tooth.outside_radius, root_colour}}) {
        picture.paths.push_back(circle(radius, colour, picture.view_min, picture.view_max));
    }
    for (dialog::PicturePath& path : outline.paths) picture.paths.push_back(std::move(path));
    picture.notes.push_back("Tip dia. " + base::significant(2.0 * root_radius(tooth)) +
                            "   Root dia. " + base::significant(2.0 * tooth.outside_radius) +
                            "   Rim dia. " + base::significant(2.0 * rim));
    picture.notes.push_back("Circles: pitch (blue), base (green), root (red).");
    if (tooth_for_gear) {
        picture.notes.push_back("One tooth space is shown: the " + std::to_string(teeth) +
                                " teeth of the whole ring are too fine to draw here.");
    }
}

}  // namespace

void draw_gear_preview(const GearParameterRecord& values, const AddedInputRecord& added,
                       dialog::CPicture& picture) {
    picture = dialog::CPicture{};
    const ModuleSnapshot saved;

    GearParameterRecord drawn = values;
    const bool tooth_for_gear =
        values.whole_gear != 0 && values.num_teeth > largest_whole_gear_drawn;
    if (tooth_for_gear) drawn.whole_gear = 0;

    std::vector<std::uint8_t> bytes;
    std::vector<std::string> why, notes;
    if (!run_stages(drawn, added, bytes, why, notes)) {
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

    if (added.part_kind != PartKind::external) {
        draw_part_preview(drawing, added.part_kind, tooth_for_gear, values.num_teeth, picture);
        for (const std::string& note : notes) picture.notes.push_back(note);
        return;
    }

    const ToothProportionRecord& tooth = ToothProportions;
    const double root = root_radius(tooth);
    // Within a thousandth of what the pane shows of the curves, finer than its pixels: of the
    // whole gear, or of one tooth (a circular pitch across and a tooth's depth high), which for
    // a gear of many teeth is far smaller than the gear.
    const double tooth_size =
        2.0 * std::numbers::pi * tooth.outside_radius / std::max(tooth.tooth_count, 1) +
        (tooth.outside_radius - std::min(root, tooth.base_radius));
    const double shown = GearParameters.whole_gear != 0
                             ? tooth.outside_radius
                             : std::min(tooth.outside_radius, tooth_size);
    DrawnOutline outline = draw_outline(drawing, shown);
    set_view(outline, tooth.outside_radius, GearParameters.whole_gear != 0, picture);

    for (const auto& [radius, colour] :
         {std::pair{tooth.pitch_radius, pitch_colour}, std::pair{tooth.base_radius, base_colour},
          std::pair{root, root_colour}}) {
        picture.paths.push_back(circle(radius, colour, picture.view_min, picture.view_max));
    }
    const std::optional<double> thickness =
        thickness_on_pitch_circle(drawing, outline.records, outline.paths, tooth.pitch_radius);
    for (dialog::PicturePath& path : outline.paths) picture.paths.push_back(std::move(path));

    std::string figures = "Outside dia. " + base::significant(2.0 * tooth.outside_radius) +
                          "   Root dia. " + base::significant(2.0 * root) +
                          "   Thickness on pitch circle " +
                          (thickness ? base::significant(*thickness) : std::string("-"));
    picture.notes.push_back(figures);
    picture.notes.push_back("Circles: pitch (blue), base (green), root (red).");
    if (tooth_for_gear) {
        picture.notes.push_back("One tooth is shown: the " + std::to_string(values.num_teeth) +
                                " teeth of the whole gear are too fine to draw here.");
    }
    for (const std::string& note : notes) picture.notes.push_back(note);
}

}  // namespace gear
