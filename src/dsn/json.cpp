// The design file as JSON lines: one object for the header, then one per record in file order.
// Every double is written in its shortest form that reads back to the same bits.
#include <cstdio>
#include <string>
#include <variant>

#include "dsn/json.hpp"

#include "dsn/text_out.hpp"

namespace dsn {

namespace {

std::string json_point(const Point& p) {
    return "[" + exact(p.x) + ", " + exact(p.y) + ", " + exact(p.z) + "]";
}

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

std::string json_fields(const Record& r) {
    if (const auto* p = std::get_if<Point>(&r.body)) return ", \"point\": " + json_point(*p);
    if (const auto* l = std::get_if<Line>(&r.body)) {
        return ", \"start\": " + json_point(l->start) + ", \"end\": " + json_point(l->end);
    }
    if (const auto* a = std::get_if<Arc>(&r.body)) {
        return ", \"center\": " + json_point(a->center) + ", \"normal\": " + json_point(a->normal) +
               ", \"begin_vector\": " + json_point(a->begin_vector) +
               ", \"angle\": " + exact(a->angle) + ", \"radius\": " + exact(a->radius);
    }
    if (const auto* s = std::get_if<Spline>(&r.body)) {
        std::string out = ", \"node_count\": " + std::to_string(s->nodes.size()) +
                          ", \"spline_type\": " + std::to_string(s->spline_type) +
                          ", \"start_parameter\": " + exact(s->start_parameter) +
                          ", \"end_parameter\": " + exact(s->end_parameter) + ", \"nodes\": [";
        for (std::size_t k = 0; k < s->nodes.size(); ++k) {
            const Node& n = s->nodes[k];
            if (k > 0) out += ", ";
            out += "{\"point\": " + json_point(n.point) +
                   ", \"tangent\": " + json_point(n.tangent) + ", \"h\": " + exact(n.h) + "}";
        }
        return out + "]";
    }
    const auto& name = std::get<LayerName>(r.body);
    return ", \"name\": " + json_text(name.name);
}

}  // namespace

std::string json_header_line(const Header& h) {
    return "{\"kind\": \"header\", \"version\": " + std::to_string(h.version) +
           ", \"length\": " + std::to_string(h.length) +
           ", \"producer\": " + json_text(h.producer) +
           ", \"producer_version\": " + json_text(h.producer_version) +
           ", \"text1\": " + json_text(h.text1) + ", \"text2\": " + json_text(h.text2) + "}\n";
}

std::string json_record_line(const Record& r) {
    return "{\"kind\": \"" + std::string(kind_of(r)) + "\", \"type\": " + std::to_string(r.type) +
           ", \"flags\": " + std::to_string(r.flags) + ", \"layer\": " + std::to_string(r.layer) +
           ", \"color\": " + std::to_string(r.color) + ", \"extra\": " + std::to_string(r.extra) +
           json_fields(r) + "}\n";
}

std::string to_json_lines(const Drawing& d) {
    std::string out = json_header_line(d.header);
    for (const Record& r : d.records) out += json_record_line(r);
    return out;
}

}  // namespace dsn
