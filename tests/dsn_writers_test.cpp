// Tests of the SVG and DXF writers on small drawings: the exact Bezier points of splines, arcs
// and mirrored arcs, ends shared exactly between neighbouring pieces, layers and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "dsn/base_circle.hpp"
#include "dsn/dxf.hpp"
#include "dsn/outline.hpp"
#include "dsn/palette.hpp"
#include "dsn/passes.hpp"
#include "dsn/survey.hpp"
#include "dsn/svg.hpp"
#include "dsn/text_out.hpp"
#include "dsn_builder.hpp"

namespace {

using dsn_test::DsnBytes;
using dsn_test::pi;

struct Group {
    int code;
    std::string value;
};

std::vector<Group> groups_of(const std::string& dxf) {
    std::vector<Group> out;
    std::istringstream in(dxf);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value))
        out.push_back({std::stoi(code), value});
    return out;
}

// The group values of every entity of one kind in the ENTITIES section.
std::vector<std::vector<Group>> entities(const std::string& dxf, const std::string& kind) {
    std::vector<std::vector<Group>> found;
    std::vector<Group> all = groups_of(dxf);
    bool in_entities = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].code == 2 && all[i].value == "ENTITIES") in_entities = true;
        if (!in_entities || all[i].code != 0) continue;
        if (all[i].value == "ENDSEC") break;
        if (all[i].value != kind) continue;
        std::vector<Group> entity;
        for (std::size_t k = i + 1; k < all.size() && all[k].code != 0; ++k)
            entity.push_back(all[k]);
        found.push_back(entity);
    }
    return found;
}

std::vector<double> reals(const std::vector<Group>& entity, int code) {
    std::vector<double> v;
    for (const Group& g : entity) {
        if (g.code == code) v.push_back(std::strtod(g.value.c_str(), nullptr));
    }
    return v;
}

std::string value(const std::vector<Group>& entity, int code) {
    for (const Group& g : entity) {
        if (g.code == code) return g.value;
    }
    return "";
}

// A closed outline of all three kinds, on layer 5 named "Gear" in colour 13: a spline of two
// segments from (0, 0) to (2, 0), a mirrored quarter arc from there to (3, 1), two lines back.
DsnBytes mixed_outline() {
    DsnBytes b;
    b.layer_name(5, 13, "Gear");
    b.spline({{{0, 0}, {1, 1}, 1.5}, {{1, 0.5}, {1, 0}, 0.5}, {{2, 0}, {1, -1}, 1}}, 5, 13);
    // Clockwise (normal -z) about (3, 0) from (2, 0) to (3, 1).
    b.arc({3, 0}, -1, {-1, 0}, pi / 2, 1, 5, 13);
    b.line({3, 1}, {0, 1}, 5, 13).line({0, 1}, {0, 0}, 5, 13);
    return b;
}

TEST(DsnDxf, SplineCarriesTheExactBezierPointsWithBezierKnots) {
    dsn::Drawing d = mixed_outline().parse();
    std::string dxf = dsn::to_dxf(d);
    auto splines = entities(dxf, "SPLINE");
    ASSERT_EQ(splines.size(), 1u);
    const std::vector<Group>& s = splines[0];
    EXPECT_EQ(value(s, 71), "3");
    EXPECT_EQ(value(s, 73), "7");
    EXPECT_EQ(reals(s, 40), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    const dsn::Spline& spline = std::get<dsn::Spline>(d.records[1].body);
    std::vector<double> x = reals(s, 10), y = reals(s, 20);
    ASSERT_EQ(x.size(), 7u);
    for (std::size_t k = 0; k < 2; ++k) {
        dsn::Bezier b = dsn::segment_bezier(spline, k);
        EXPECT_EQ(x[3 * k + 1], b.p1.x);
        EXPECT_EQ(y[3 * k + 1], b.p1.y);
        EXPECT_EQ(x[3 * k + 2], b.p2.x);
        EXPECT_EQ(y[3 * k + 2], b.p2.y);
        // The last point is where the arc's written angle puts its start.
        EXPECT_NEAR(x[3 * k + 3], b.p3.x, 1e-15);
    }
    EXPECT_EQ(x[1], 0.5);  // P0 + 1.5 T0 / 3
}

TEST(DsnDxf, MirroredArcBecomesTheSameCurveAboutPlusZAndItsNeighboursMeetItExactly) {
    dsn::Drawing d = mixed_outline().parse();
    std::string dxf = dsn::to_dxf(d);
    auto arcs = entities(dxf, "ARC");
    ASSERT_EQ(arcs.size(), 1u);
    const std::vector<Group>& a = arcs[0];
    EXPECT_EQ(value(a, 230), "1");
    // Clockwise from 180 to 90 degrees is counter-clockwise from 90 to 180.
    double start = reals(a, 50)[0], end = reals(a, 51)[0];
    EXPECT_NEAR(start, 90, 1e-12);
    EXPECT_NEAR(end, 180, 1e-12);

    // Where the arc ends at (3, 1), at its written start angle, the line starts at the very point
    // the written arc implies.
    double cx = reals(a, 10)[0], cy = reals(a, 20)[0], r = reals(a, 40)[0];
    auto lines = entities(dxf, "LINE");
    ASSERT_EQ(lines.size(), 2u);
    double t = start * (pi / 180);
    EXPECT_EQ(reals(lines[0], 10)[0], cx + r * std::cos(t));
    EXPECT_EQ(reals(lines[0], 20)[0], cy + r * std::sin(t));
    // Spline and line share their ends as the same text.
    EXPECT_EQ(value(lines[1], 11), value(entities(dxf, "SPLINE")[0], 10));
}

TEST(DsnDxf, LayersColoursAndUnits) {
    dsn::Drawing d = mixed_outline().parse();
    std::string dxf = dsn::to_dxf(d);
    std::vector<Group> all = groups_of(dxf);
    bool inches = false, gear_layer = false;
    for (std::size_t i = 0; i + 2 < all.size(); ++i) {
        if (all[i].value == "$INSUNITS") inches = all[i + 1].value == "1";
        if (all[i].code == 2 && all[i].value == "Gear" && all[i + 2].code == 62) {
            gear_layer = all[i + 2].value == "6";  // purple is ACI 6
        }
    }
    EXPECT_TRUE(inches);
    EXPECT_TRUE(gear_layer);
    for (const char* kind : {"SPLINE", "ARC", "LINE"}) {
        for (const auto& e : entities(dxf, kind)) {
            EXPECT_EQ(value(e, 8), "Gear");
            EXPECT_EQ(value(e, 62), "6");
        }
    }
    EXPECT_EQ(all.front().value, "SECTION");
    EXPECT_EQ(all.back().value, "EOF");
    // Each section once, in the order of the format.
    std::vector<std::string> sections;
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].code == 0 && all[i].value == "SECTION") sections.push_back(all[i + 1].value);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS",
                                                  "ENTITIES", "OBJECTS"}));
}

// A file that is one drawing at its first reading and another at the next.
class ChangingFile : public dsn::RecordPasses {
  public:
    ChangingFile(dsn::Drawing first, dsn::Drawing then)
        : first_(std::move(first)), then_(std::move(then)) {}
    dsn::Header read(const Visit& visit) override {
        const dsn::Drawing& d = readings_++ == 0 ? first_ : then_;
        for (std::size_t i = 0; i < d.records.size(); ++i) visit(i, d.records[i]);
        return d.header;
    }

  private:
    dsn::Drawing first_, then_;
    int readings_ = 0;
};

TEST(DsnWriters, AFileThatChangesBetweenReadingsIsRefused) {
    DsnBytes square, longer, other;
    square.square(1);
    longer.square(1).line({0, 0}, {2, 2});
    other.line({0, 0}, {1, 0}).arc({1, 1}, 1, {0, -1}, dsn_test::pi / 2, 1);
    for (const DsnBytes* then : {&longer, &other}) {
        for (const char* writer : {"svg", "dxf"}) {
            SCOPED_TRACE(writer);
            ChangingFile file(square.parse(), then->parse());
            dsn::Survey s = dsn::survey(file);
            std::string text;
            dsn::TextOut out(text);
            try {
                if (std::string(writer) == "svg") {
                    dsn::write_svg(file, s, {}, out);
                } else {
                    dsn::write_dxf(file, s, dsn::Units::inches, out);
                }
                ADD_FAILURE() << "no error";
            } catch (const dsn::FormatError& e) {
                EXPECT_NE(e.reason().find("the file changed while it was read"), std::string::npos)
                    << e.what();
            }
        }
    }
}

TEST(DsnColors, SixteenDistinctColoursAndAFallbackOutsideTheList) {
    std::set<int> aci;
    for (std::uint8_t i = 0; i < 16; ++i) aci.insert(dsn::color_aci(i));
    EXPECT_EQ(aci.size(), 16u);
    EXPECT_EQ(dsn::color_aci(255), 7);  // a colour of -1 from the dialog, as a byte
    EXPECT_STREQ(dsn::color_name(13), "Purple");
}

TEST(DsnLayers, NamesAreMadeSafeAndUnique) {
    DsnBytes b;
    b.layer_name(2, 1, "A<b>").layer_name(3, 1, "A<b>").line({0, 0}, {1, 0}, 4, 1);
    auto names = dsn::layer_names(b.parse());
    EXPECT_EQ(names[0], "0");
    EXPECT_EQ(names[2], "A_b_");
    EXPECT_EQ(names[3], "A_b_ 3");
    EXPECT_EQ(names[4], "Layer 4");
}

TEST(DsnSvg, PathsAreExactAndArcsKeepTheirSense) {
    DsnBytes b = mixed_outline();
    b.arc({10, 0}, 1, {1, 0}, 2 * pi, 1, 7, 12);  // a full circle on another layer, in red
    b.arc({10, 0}, 1, {1, 0}, pi / 2, 2, 7, 12);  // counter-clockwise
    dsn::Drawing d = b.parse();
    std::string svg = dsn::to_svg(d, {});
    const dsn::Spline& spline = std::get<dsn::Spline>(d.records[1].body);
    dsn::Bezier z = dsn::segment_bezier(spline, 1);
    std::string second_segment = "C " + dsn::exact(z.p1.x) + " " + dsn::exact(z.p1.y) + " " +
                                 dsn::exact(z.p2.x) + " " + dsn::exact(z.p2.y) + " 2 0";
    EXPECT_NE(svg.find(second_segment), std::string::npos) << svg;
    EXPECT_NE(svg.find(" A 1 1 0 0 0 3 1\""), std::string::npos);  // the mirrored arc: clockwise
    EXPECT_NE(svg.find("M 12 0 A 2 2 0 0 1 10 2"), std::string::npos);  // counter-clockwise
    EXPECT_NE(svg.find("M 11 0 A 1 1 0 0 1 9 "), std::string::npos);    // the circle in two halves
    EXPECT_NE(svg.find("<g id=\"layer5\"><title>Gear</title>"), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#ff0000\""), std::string::npos);
    EXPECT_NE(svg.find("scale(1 -1)"), std::string::npos);
    EXPECT_NE(svg.find("in\" height=\""), std::string::npos);
}

TEST(DsnSvg, BaseCircleIsFoundFromInvoluteFlanks) {
    // Nodes on the involute of the circle of radius 2 with their exact tangents, after a radial
    // foot from radius 1.8, and the same flank turned by a quarter turn.
    const double rb = 2;
    auto node = [&](double t, double turn) {
        double x = rb * (std::cos(t) + t * std::sin(t)), y = rb * (std::sin(t) - t * std::cos(t));
        double tx = rb * t * std::cos(t), ty = rb * t * std::sin(t);
        double c = std::cos(turn), s = std::sin(turn);
        return dsn_test::NodeData{
            {c * x - s * y, s * x + c * y}, {c * tx - s * ty, s * tx + c * ty}, 1};
    };
    DsnBytes b;
    for (double turn : {0.0, pi / 2}) {
        b.spline({{{1.8 * std::cos(turn), 1.8 * std::sin(turn)},
                   {0.2 * std::cos(turn), 0.2 * std::sin(turn)},
                   1},
                  node(1e-3, turn),
                  node(0.3, turn),
                  node(0.6, turn)});
    }
    std::optional<double> base = dsn::involute_base_radius(b.parse());
    ASSERT_TRUE(base);
    EXPECT_NEAR(*base, rb, 1e-12);
}

}  // namespace
