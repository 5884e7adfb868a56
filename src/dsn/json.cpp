// The design file as JSON lines: one object for the header, then one per record in file order.
// Every double is written in its shortest form that reads back to the same bits.
#include <cstdio>
#include <string>
#include <variant>

#include "dsn/json.hpp"

#include "dsn/text_out.hpp"

namespace dsn {

namespace {

void put_point(TextOut& out, const Point& p) {
    out << '[' << p.x << ", " << p.y << ", " << p.z << ']';
}

// The visitor has one overload for each kind of record and no catch-all, so a new alternative in
// the body's variant that converts to none of these stops the build here until it is given a name.
const char* kind_of(const Record& r) {
    struct Kind {
        const char* operator()(const Point&) const { return "point"; }
        const char* operator()(const Line&) const { return "line"; }
        const char* operator()(const Arc&) const { return "arc"; }
        const char* operator()(const Spline&) const { return "spline"; }
        const char* operator()(const LayerName&) const { return "layer_name"; }
    };
    return std::visit(Kind{}, r.body);
}

// Continues the object that put_json_record_line has opened, which is why each branch starts with
// a comma and none writes the closing brace.
void put_fields(TextOut& out, const Record& r) {
    if (const auto* p = std::get_if<Point>(&r.body)) {
        out << ", \"point\": ";
        put_point(out, *p);
    } else if (const auto* l = std::get_if<Line>(&r.body)) {
        out << ", \"start\": ";
        put_point(out, l->start);
        out << ", \"end\": ";
        put_point(out, l->end);
    } else if (const auto* a = std::get_if<Arc>(&r.body)) {
        out << ", \"center\": ";
        put_point(out, a->center);
        out << ", \"normal\": ";
        put_point(out, a->normal);
        out << ", \"begin_vector\": ";
        put_point(out, a->begin_vector);
        out << ", \"angle\": " << a->angle << ", \"radius\": " << a->radius;
    } else if (const auto* s = std::get_if<Spline>(&r.body)) {
        // The count comes from the node vector itself, so it agrees with the array that follows; a
        // spline without nodes gives 0 and [].
        out << ", \"node_count\": " << s->nodes.size() << ", \"spline_type\": " << s->spline_type
            << ", \"start_parameter\": " << s->start_parameter
            << ", \"end_parameter\": " << s->end_parameter << ", \"nodes\": [";
        for (std::size_t k = 0; k < s->nodes.size(); ++k) {
            const Node& n = s->nodes[k];
            if (k > 0) out << ", ";
            out << "{\"point\": ";
            put_point(out, n.point);
            out << ", \"tangent\": ";
            put_point(out, n.tangent);
            out << ", \"h\": " << n.h << '}';
        }
        out << ']';
    } else {
        // What is left is taken to be a layer name: std::get throws std::bad_variant_access for
        // any other alternative, so a new kind needs its own branch above.
        out << ", \"name\": ";
        put_json_text(out, std::get<LayerName>(r.body).name);
    }
}

}  // namespace

void put_json_header_line(TextOut& out, const Header& h) {
    out << "{\"kind\": \"header\", \"version\": " << h.version << ", \"length\": " << h.length
        << ", \"producer\": ";
    put_json_text(out, h.producer);
    out << ", \"producer_version\": ";
    put_json_text(out, h.producer_version);
    out << ", \"text1\": ";
    put_json_text(out, h.text1);
    out << ", \"text2\": ";
    put_json_text(out, h.text2);
    out << "}\n";
}

void put_json_record_line(TextOut& out, const Record& r) {
    out << "{\"kind\": \"" << kind_of(r) << "\", \"type\": " << r.type << ", \"flags\": " << r.flags
        << ", \"layer\": " << r.layer << ", \"color\": " << r.color << ", \"extra\": " << r.extra;
    put_fields(out, r);
    out << "}\n";
}

std::string json_header_line(const Header& h) {
    std::string text;
    {
        // The inner block ends the writer's life before the string is returned, so whatever it may
        // still write on destruction is already in the text.
        TextOut out(text);
        put_json_header_line(out, h);
    }
    return text;
}

std::string json_record_line(const Record& r) {
    std::string text;
    {
        TextOut out(text);
        put_json_record_line(out, r);
    }
    return text;
}

std::string to_json_lines(const Drawing& d) {
    std::string text;
    {
        TextOut out(text);
        put_json_header_line(out, d.header);
        for (const Record& r : d.records) put_json_record_line(out, r);
    }
    return text;
}

// The header goes straight to the output before any record is queued, which keeps it the first
// line.
void write_json_lines(RecordReader& reader, TextOut& out) {
    put_json_header_line(out, reader.header());
    OrderedText<Record> lines(out,
                              [](const Record& r, TextOut& to) { put_json_record_line(to, r); });
    try {
        // A slot is added before it is known whether a record is left to fill it, so the call that
        // ends the loop leaves one spare: two records take three slots.
        while (reader.next(lines.add())) {
        }
    } catch (...) {
        // The slot of the failed read holds no complete record and must not be formatted;
        // finishing then comes before the rethrow, so the earlier lines are out when the caller
        // sees the error.
        lines.take_back();
        lines.finish();
        throw;
    }
    // Drops the spare slot of the read that found the end; without this an extra line would follow
    // the last record.
    lines.take_back();
    lines.finish();
}

}  // namespace dsn
