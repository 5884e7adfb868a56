// The DXF writer: an ASCII DXF of release 2000 (AC1015) in inches, millimetres or centimetres.
// Splines go out as degree-3 SPLINE entities whose control points are the exact Bezier points of
// the Hermite segments, arcs as ARC entities about +Z, lines as LINE entities, each on its layer
// and in its colour. Ends that meet in the design file are written as one and the same point.
// The sections before the entities need only the survey; the entities are written as the file
// is read again.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "dsn/dxf.hpp"

namespace dsn {

namespace {

using std::numbers::pi;

// An arc's angle in degrees as written, in [0, 360).
double degrees_of(double radians) {
    double d = radians * (180.0 / pi);
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    if (d >= 360.0) d = 0;
    return d;
}

// Entities take handles above all the tables can use (256 layers and a few dozen more).
constexpr unsigned first_entity_handle = 0x1000;

// Upper-case hexadecimal digits, as "%X" prints them.
std::string hex(unsigned v) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
    for (char* c = buffer; c != result.ptr; ++c) {
        if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
    }
    return std::string(buffer, result.ptr);
}

class DxfText {
  public:
    DxfText(TextOut& out, unsigned first_handle) : out_(out), next_(first_handle) {}
    void pair(int code, std::string_view value) {
        group_code(code);
        out_ << value << '\n';
    }
    void pair(int code, int value) {
        group_code(code);
        out_ << value << '\n';
    }
    void real(int code, double value) {
        group_code(code);
        out_ << value << '\n';
    }
    void point(int code, const Point& p) {
        real(code, p.x);
        real(code + 10, p.y);
        real(code + 20, p.z);
    }
    // A fresh handle, as hexadecimal text.
    std::string handle() { return hex(next_++); }

  private:
    // A group code right-aligned in three columns (wider when it has more digits), on its line.
    void group_code(int code) {
        char text[16];
        char* end = text + sizeof text;
        char* p = end;
        *--p = '\n';
        unsigned v = static_cast<unsigned>(code < 0 ? -code : code);
        do {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (code < 0) *--p = '-';
        while (end - p < 4) *--p = ' ';
        out_ << std::string_view(p, static_cast<std::size_t>(end - p));
    }

    TextOut& out_;
    unsigned next_;
};

void begin_table(DxfText& x, const char* name, const std::string& handle, int count) {
    x.pair(0, "TABLE");
    x.pair(2, name);
    x.pair(5, handle);
    x.pair(330, "0");
    x.pair(100, "AcDbSymbolTable");
    x.pair(70, count);
}

void table_record(DxfText& x, const char* kind, const char* subclass, const std::string& table) {
    x.pair(0, kind);
    x.pair(5, x.handle());
    x.pair(330, table);
    x.pair(100, "AcDbSymbolTableRecord");
    x.pair(100, subclass);
}

void line_type(DxfText& x, const std::string& table, const char* name, const char* description) {
    table_record(x, "LTYPE", "AcDbLinetypeTableRecord", table);
    x.pair(2, name);
    x.pair(70, 0);
    x.pair(3, description);
    x.pair(72, 65);
    x.pair(73, 0);
    x.real(40, 0.0);
}

// What the sections share: the survey, the layer names, and the handles of the two blocks.
struct DxfDrawing {
    const Survey& s;
    Units units;
    std::map<std::uint8_t, std::string> names;
    Box box;
    std::string model_space, paper_space;
};

void header_section(DxfText& x, const DxfDrawing& d) {
    x.pair(0, "SECTION");
    x.pair(2, "HEADER");
    x.pair(9, "$ACADVER");
    x.pair(1, "AC1015");
    x.pair(9, "$DWGCODEPAGE");
    x.pair(3, "ANSI_1252");
    x.pair(9, "$INSBASE");
    x.point(10, Point{});
    x.pair(9, "$EXTMIN");
    x.point(10, Point{d.box.x0, d.box.y0, 0});
    x.pair(9, "$EXTMAX");
    x.point(10, Point{d.box.x1, d.box.y1, 0});
    x.pair(9, "$LUNITS");
    x.pair(70, 2);
    x.pair(9, "$INSUNITS");  // 1 inches, 4 millimetres, 5 centimetres
    x.pair(70, dxf_units_code(d.units));
    x.pair(9, "$MEASUREMENT");  // 0 imperial, 1 metric
    x.pair(70, d.units == Units::inches ? 0 : 1);
    x.pair(9, "$HANDSEED");
    x.pair(5, hex(first_entity_handle + static_cast<unsigned>(d.s.exported_count())));
    x.pair(0, "ENDSEC");

    x.pair(0, "SECTION");
    x.pair(2, "CLASSES");
    x.pair(0, "ENDSEC");
}

// The active viewport, centred on the drawing and high enough to show all of it.
void viewport_table(DxfText& x, const Box& box) {
    std::string t = x.handle();
    begin_table(x, "VPORT", t, 1);
    table_record(x, "VPORT", "AcDbViewportTableRecord", t);
    x.pair(2, "*Active");
    x.pair(70, 0);
    x.real(10, 0.0);
    x.real(20, 0.0);
    x.real(11, 1.0);
    x.real(21, 1.0);
    x.real(12, 0.5 * (box.x0 + box.x1));
    x.real(22, 0.5 * (box.y0 + box.y1));
    x.real(13, 0.0);
    x.real(23, 0.0);
    x.real(14, 0.5);
    x.real(24, 0.5);
    x.real(15, 0.5);
    x.real(25, 0.5);
    x.point(16, Point{0, 0, 1});
    x.point(17, Point{});
    double height = std::max(box.y1 - box.y0, box.x1 - box.x0);
    x.real(40, height > 0 ? 1.1 * height : 1.0);
    x.real(41, 1.0);
    x.real(42, 50.0);
    x.real(43, 0.0);
    x.real(44, 0.0);
    x.real(50, 0.0);
    x.real(51, 0.0);
    x.pair(71, 0);
    x.pair(72, 100);
    x.pair(73, 1);
    x.pair(74, 3);
    x.pair(75, 0);
    x.pair(76, 0);
    x.pair(77, 0);
    x.pair(78, 0);
    x.pair(0, "ENDTAB");
}

// One layer per layer number in use, in the colour of its layer-name record (else black).
void layer_table(DxfText& x, const DxfDrawing& d) {
    std::string t = x.handle();
    begin_table(x, "LAYER", t, static_cast<int>(d.names.size()));
    for (const auto& [layer, name] : d.names) {
        table_record(x, "LAYER", "AcDbLayerTableRecord", t);
        x.pair(2, name);
        x.pair(70, 0);
        std::optional<std::uint8_t> color = d.s.layers.color(layer);
        x.pair(62, color ? color_aci(*color) : 7);
        x.pair(6, "Continuous");
        x.pair(370, -3);
    }
    x.pair(0, "ENDTAB");
}

// The tables CAD programs expect besides the layers, each with its one standard entry.
void standard_tables(DxfText& x, const DxfDrawing& d) {
    {
        std::string t = x.handle();
        begin_table(x, "STYLE", t, 1);
        table_record(x, "STYLE", "AcDbTextStyleTableRecord", t);
        x.pair(2, "Standard");
        x.pair(70, 0);
        x.real(40, 0.0);
        x.real(41, 1.0);
        x.real(50, 0.0);
        x.pair(71, 0);
        x.real(42, 0.2);
        x.pair(3, "txt");
        x.pair(4, "");
        x.pair(0, "ENDTAB");
    }
    for (const char* name : {"VIEW", "UCS"}) {
        begin_table(x, name, x.handle(), 0);
        x.pair(0, "ENDTAB");
    }
    {
        std::string t = x.handle();
        begin_table(x, "APPID", t, 1);
        table_record(x, "APPID", "AcDbRegAppTableRecord", t);
        x.pair(2, "ACAD");
        x.pair(70, 0);
        x.pair(0, "ENDTAB");
    }
    {
        std::string t = x.handle();
        begin_table(x, "DIMSTYLE", t, 1);
        x.pair(100, "AcDbDimStyleTable");
        x.pair(0, "DIMSTYLE");
        x.pair(105, x.handle());  // dimension styles carry their handle under 105
        x.pair(330, t);
        x.pair(100, "AcDbSymbolTableRecord");
        x.pair(100, "AcDbDimStyleTableRecord");
        x.pair(2, "Standard");
        x.pair(70, 0);
        x.pair(0, "ENDTAB");
    }
    {
        std::string t = x.handle();
        begin_table(x, "BLOCK_RECORD", t, 2);
        for (const auto& [name, handle] :
             {std::pair{"*Model_Space", d.model_space}, std::pair{"*Paper_Space", d.paper_space}}) {
            x.pair(0, "BLOCK_RECORD");
            x.pair(5, handle);
            x.pair(330, t);
            x.pair(100, "AcDbSymbolTableRecord");
            x.pair(100, "AcDbBlockTableRecord");
            x.pair(2, name);
        }
        x.pair(0, "ENDTAB");
    }
}

void tables_section(DxfText& x, const DxfDrawing& d) {
    x.pair(0, "SECTION");
    x.pair(2, "TABLES");
    viewport_table(x, d.box);
    {
        std::string t = x.handle();
        begin_table(x, "LTYPE", t, 3);
        line_type(x, t, "ByBlock", "");
        line_type(x, t, "ByLayer", "");
        line_type(x, t, "Continuous", "Solid line");
        x.pair(0, "ENDTAB");
    }
    layer_table(x, d);
    standard_tables(x, d);
    x.pair(0, "ENDSEC");
}

void blocks_section(DxfText& x, const DxfDrawing& d) {
    const std::string& model_space = d.model_space;
    const std::string& paper_space = d.paper_space;
    x.pair(0, "SECTION");
    x.pair(2, "BLOCKS");
    for (const auto& [name, owner] :
         {std::pair{"*Model_Space", model_space}, std::pair{"*Paper_Space", paper_space}}) {
        bool paper = owner == paper_space;
        x.pair(0, "BLOCK");
        x.pair(5, x.handle());
        x.pair(330, owner);
        x.pair(100, "AcDbEntity");
        if (paper) x.pair(67, 1);
        x.pair(8, "0");
        x.pair(100, "AcDbBlockBegin");
        x.pair(2, name);
        x.pair(70, 0);
        x.point(10, Point{});
        x.pair(3, name);
        x.pair(1, "");
        x.pair(0, "ENDBLK");
        x.pair(5, x.handle());
        x.pair(330, owner);
        x.pair(100, "AcDbEntity");
        if (paper) x.pair(67, 1);
        x.pair(8, "0");
        x.pair(100, "AcDbBlockEnd");
    }
    x.pair(0, "ENDSEC");
}

void objects_section(DxfText& x) {
    x.pair(0, "SECTION");
    x.pair(2, "OBJECTS");
    std::string root = x.handle();
    std::string groups = x.handle();
    x.pair(0, "DICTIONARY");
    x.pair(5, root);
    x.pair(330, "0");
    x.pair(100, "AcDbDictionary");
    x.pair(281, 1);
    x.pair(3, "ACAD_GROUP");
    x.pair(350, groups);
    x.pair(0, "DICTIONARY");
    x.pair(5, groups);
    x.pair(330, root);
    x.pair(100, "AcDbDictionary");
    x.pair(281, 1);
    x.pair(0, "ENDSEC");
    x.pair(0, "EOF");
}

// A curve to write, with its number in the outline and its entity's handle.
struct Piece {
    std::size_t curve = 0;
    unsigned handle = 0;
    Record record;
};

// One entity for one curve record: c is its curve number in the survey's outline.
void entity(DxfText& e, const DxfDrawing& d, std::size_t c, const Record& r) {
    const Outline& o = d.s.outline;
    const Point start = o.shared_end(c, false), end = o.shared_end(c, true);
    auto header = [&](const char* kind) {
        e.pair(0, kind);
        e.pair(5, e.handle());
        e.pair(330, d.model_space);
        e.pair(100, "AcDbEntity");
        e.pair(8, d.names.at(r.layer));
        e.pair(62, color_aci(r.color));
    };
    if (std::holds_alternative<Line>(r.body)) {
        header("LINE");
        e.pair(100, "AcDbLine");
        e.point(10, start);
        e.point(11, end);
    } else if (const Arc* a = std::get_if<Arc>(&r.body)) {
        std::optional<PlaneArc> p = plane_arc(*a);
        if (!p) {
            // Not in a plane z = constant: its projection, as a polyline.
            std::vector<Point> points = sample_curve(r, 1e-6 * std::max(a->radius, 1e-300));
            points.front() = start;
            points.back() = end;
            header("LWPOLYLINE");
            e.pair(100, "AcDbPolyline");
            e.pair(90, static_cast<int>(points.size()));
            e.pair(70, 0);
            for (const Point& q : points) {
                e.real(10, q.x);
                e.real(20, q.y);
            }
            return;
        }
        header(is_full_circle(*a) ? "CIRCLE" : "ARC");
        e.pair(100, "AcDbCircle");
        e.point(10, p->center);
        e.real(40, p->radius);
        e.point(210, Point{0, 0, 1});
        if (!is_full_circle(*a)) {
            // About +Z an arc runs counter-clockwise from its start angle to its end angle; a
            // clockwise arc is the same curve run from its end to its start.
            double from = p->start, to = p->start + p->sweep;
            if (p->sweep < 0) std::swap(from, to);
            e.pair(100, "AcDbArc");
            e.real(50, degrees_of(from));
            e.real(51, degrees_of(to));
        }
    } else if (const Spline* s = std::get_if<Spline>(&r.body)) {
        // One Bezier piece per segment: knots 0 0 0 0, 1 1 1, ..., n n n n; the inner knots
        // of multiplicity 3 let each piece be its segment's Bezier exactly.
        const std::size_t n = segment_count(*s);
        bool planar = true;
        const double z = start.z;
        for (std::size_t k = 0; k < n && planar; ++k) {
            Bezier b = segment_bezier(*s, k);
            planar = b.p1.z == z && b.p2.z == z && (k + 1 == n ? end.z : b.p3.z) == z;
        }
        header("SPLINE");
        e.pair(100, "AcDbSpline");
        if (planar) e.point(210, Point{0, 0, 1});
        e.pair(70, planar ? 8 : 0);
        e.pair(71, 3);
        e.pair(72, static_cast<int>(3 * n + 5));
        e.pair(73, static_cast<int>(3 * n + 1));
        e.pair(74, 0);
        e.real(42, 1e-10);
        e.real(43, 1e-10);
        for (int k = 0; k < 4; ++k) e.real(40, 0.0);
        for (std::size_t k = 1; k < n; ++k) {
            for (int m = 0; m < 3; ++m) e.real(40, double(k));
        }
        for (int k = 0; k < 4; ++k) e.real(40, double(n));
        e.point(10, start);
        for (std::size_t k = 0; k < n; ++k) {
            Bezier b = segment_bezier(*s, k);
            e.point(10, b.p1);
            e.point(10, b.p2);
            e.point(10, k + 1 == n ? end : b.p3);
        }
    }
}

}  // namespace

Point dxf_arc_end(const Arc& a, bool at_end) {
    std::optional<PlaneArc> p = plane_arc(a);
    if (!p) return arc_point(a, at_end ? a.angle : 0.0);
    double t = degrees_of(p->start + (at_end ? p->sweep : 0.0)) * (pi / 180.0);
    return {p->center.x + p->radius * std::cos(t), p->center.y + p->radius * std::sin(t),
            p->center.z};
}

void write_dxf(RecordPasses& passes, const Survey& s, Units units, TextOut& out) {
    DxfDrawing d{s, units, s.layers.names(), s.box.empty() ? Box{0, 0, 0, 0} : s.box, {}, {}};
    // Every number written must be finite: the extents, the view's centre and height, and every
    // point a curve gives.
    const double w = d.box.x1 - d.box.x0, h = d.box.y1 - d.box.y0;
    for (double v :
         {w, h, 1.1 * std::max(w, h), 0.5 * (d.box.x0 + d.box.x1), 0.5 * (d.box.y0 + d.box.y1)}) {
        if (!std::isfinite(v)) throw TooLarge();
    }
    check_drawable(s);
    DxfText x(out, 0x20);
    d.model_space = x.handle();
    d.paper_space = x.handle();
    header_section(x, d);
    tables_section(x, d);
    blocks_section(x, d);

    x.pair(0, "SECTION");
    x.pair(2, "ENTITIES");
    // Each entity takes the next handle.
    unsigned handle = first_entity_handle;
    OrderedText<Piece> entities(out, [&d](const Piece& p, TextOut& to) {
        DxfText e(to, p.handle);
        entity(e, d, p.curve, p.record);
    });
    CurveCursor cursor(s.outline);
    passes.read([&](std::size_t index, const Record& r) {
        if (!is_curve(r)) return;
        std::size_t c = cursor.take(index, r);
        if (s.outline.is_degenerate(c)) return;
        Piece& p = entities.add();
        p.curve = c;
        p.handle = handle++;
        p.record = r;
    });
    cursor.finish();
    entities.finish();
    x.pair(0, "ENDSEC");
    objects_section(x);
}

std::string to_dxf(const Drawing& drawing, Units units) {
    DrawingPasses passes(drawing);
    Survey s = survey(passes, dxf_arc_end);
    std::string text;
    {
        TextOut out(text);
        write_dxf(passes, s, units, out);
    }
    return text;
}

}  // namespace dsn
