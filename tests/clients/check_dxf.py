#!/usr/bin/env python3
"""Checks a DXF written by `dsn dxf` against its design file, through ezdxf.

Usage: check_dxf.py DXF DSN_JSON [--units in|mm|cm] [--outside-diameter D]

DSN_JSON is the output of `dsn dump --json` of the design file the DXF was made from ("-" reads
it from standard input). The DXF must load through ezdxf's recovering reader and pass its audit
with no errors, be in the given units (inches unless --units says otherwise: $INSUNITS 1, 4 or
5, and $MEASUREMENT 0 for inches, else 1), and hold one model-space entity per curve record of
the design file that has an extent, in file order, each of the matching kind, on the matching
layer and in the matching colour. A record of no extent (an arc of radius 0, a line of length
0, a spline whose control points all lie at its start, each within the tolerance below) has no
entity, and no entity is such a point: no ARC or CIRCLE of radius 0, no LINE of length 0.

- every SPLINE, evaluated by ezdxf's own B-spline evaluator at many parameters per segment, lies
  on the Hermite curve of its spline record: segment k runs from node k to node k + 1 with
  C(0) = P_k, C(1) = P_(k+1), C'(0) = h_k T_k, C'(1) = h_k T_(k+1);
- every LINE has the record's two ends;
- every ARC has the record's two ends and runs round the same side of its circle (its middle is
  the record's middle), a CIRCLE the record's centre and radius.

Points agree within 1e-9 of the drawing's size: 1e-9 times the largest distance of a node, line
end or arc from the origin (the outside radius of a gear), and never less than 1e-9 in absolute
terms. This is the join tolerance that `dsn info` uses, far above the rounding of the writer's
exact numbers and far below any real fault.

With --outside-diameter, twice the largest distance from the origin of the entities' points
(ezdxf's own flattening of each curve) must be D within 1%: a gear's outside diameter in the
drawing's units.

Exit status 0 when every check holds, 1 when one fails (each fault is listed), 77 when ezdxf is
not installed.
"""

import json
import math
import sys

try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    print("ezdxf is not installed: check skipped")
    sys.exit(77)

SAMPLES_PER_SEGMENT = 16
# The DXF colour number (ACI) of each colour index of the gear dialog; other indices draw black.
ACI = (7, 174, 94, 134, 14, 214, 54, 9, 8, 5, 3, 4, 1, 6, 2, 255)
FAULTS_SHOWN = 20


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def distance(a, b):
    return math.sqrt(sum(d * d for d in sub(a, b)))


def norm(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def hermite(node0, node1, s):
    """The point at s in [0, 1] of the Hermite segment from node0 to node1."""
    p0, t0, h = node0["point"], node0["tangent"], node0["h"]
    p1, t1 = node1["point"], node1["tangent"]
    s2, s3 = s * s, s * s * s
    b00 = 2 * s3 - 3 * s2 + 1
    b10 = s3 - 2 * s2 + s
    b01 = -2 * s3 + 3 * s2
    b11 = s3 - s2
    return tuple(b00 * p0[i] + b10 * h * t0[i] + b01 * p1[i] + b11 * h * t1[i] for i in range(3))


def arc_point(record, angle):
    """The point of an arc record at `angle` radians from its start, about its normal."""
    c, n, u, r = record["center"], record["normal"], record["begin_vector"], record["radius"]
    v = cross(n, u)
    return tuple(c[i] + r * (math.cos(angle) * u[i] + math.sin(angle) * v[i]) for i in range(3))


def load_records(path):
    stream = sys.stdin if path == "-" else open(path, encoding="ascii")
    with stream:
        objects = [json.loads(line) for line in stream if line.strip()]
    if not objects or objects[0].get("kind") != "header":
        raise SystemExit("%s: not the output of dsn dump --json (no header first)" % path)
    return objects[1:]


def drawing_size(records):
    size = 0.0
    for r in records:
        if r["kind"] == "spline":
            size = max([size] + [norm(n["point"]) for n in r["nodes"]])
        elif r["kind"] == "line":
            size = max(size, norm(r["start"]), norm(r["end"]))
        elif r["kind"] == "arc":
            size = max(size, norm(r["center"]) + r["radius"])
    return size


def control_points(record):
    """The Bezier control points of a spline record's segments."""
    nodes = record["nodes"]
    points = [tuple(nodes[0]["point"])]
    for k in range(len(nodes) - 1):
        p0, t0, h = nodes[k]["point"], nodes[k]["tangent"], nodes[k]["h"]
        p1, t1 = nodes[k + 1]["point"], nodes[k + 1]["tangent"]
        points.append(tuple(p0[i] + h * t0[i] / 3 for i in range(3)))
        points.append(tuple(p1[i] - h * t1[i] / 3 for i in range(3)))
        points.append(tuple(p1))
    return points


def has_extent(record, tolerance):
    if record["kind"] == "line":
        return distance(record["start"], record["end"]) > tolerance
    if record["kind"] == "arc":
        sweep = min(abs(record["angle"]), math.pi)
        return 2 * record["radius"] * math.sin(sweep / 2) > tolerance
    points = control_points(record)
    return any(distance(p, points[0]) > tolerance for p in points)


UNITS = {"in": (1, 0), "mm": (4, 1), "cm": (5, 1)}


def safe_layer_name(name):
    unsafe = '<>/\\":;?*|=`&\''
    return "".join(c if 0x20 <= ord(c) < 0x7F and c not in unsafe else "_" for c in name)


def layer_names(records):
    names = {0: "0"}
    for r in records:
        if r["kind"] == "layer_name" and r["layer"] != 0 and r["layer"] not in names:
            names[r["layer"]] = safe_layer_name(r["name"])
    return names


class Checker:
    def __init__(self, tolerance):
        self.tolerance = tolerance
        self.faults = []
        self.largest = 0.0
        self.samples = 0

    def fault(self, text):
        self.faults.append(text)

    def near(self, what, got, want):
        d = distance(got, want)
        self.largest = max(self.largest, d)
        self.samples += 1
        if not d <= self.tolerance:
            self.fault("%s: %r, expected %r (off by %.3g)" % (what, tuple(got), tuple(want), d))

    def spline(self, label, entity, record):
        nodes = record["nodes"]
        segments = len(nodes) - 1
        tool = entity.construction_tool()
        if tool.degree != 3:
            self.fault("%s: degree %d, expected 3" % (label, tool.degree))
            return
        knots = list(tool.knots())
        low, high = knots[0], knots[-1]
        ts, wanted = [], []
        for k in range(segments):
            for m in range(SAMPLES_PER_SEGMENT + 1):
                s = m / SAMPLES_PER_SEGMENT
                ts.append(low + (high - low) * (k + s) / segments)
                wanted.append((k, s, hermite(nodes[k], nodes[k + 1], s)))
        for t, (k, s, want) in zip(ts, wanted):
            self.near("%s segment %d at %g" % (label, k, s), tuple(tool.point(t)), want)

    def line(self, label, entity, record):
        self.near(label + " start", tuple(entity.dxf.start), tuple(record["start"]))
        self.near(label + " end", tuple(entity.dxf.end), tuple(record["end"]))

    def arc(self, label, entity, record):
        center, radius = tuple(entity.dxf.center), entity.dxf.radius
        self.near(label + " centre", center, tuple(record["center"]))
        if not abs(radius - record["radius"]) <= self.tolerance:
            self.fault("%s: radius %r, expected %r" % (label, radius, record["radius"]))
        if entity.dxftype() == "CIRCLE":
            if not abs(record["angle"]) >= 2 * math.pi * (1 - 1e-12):
                self.fault("%s: a CIRCLE for an arc of %r radians" % (label, record["angle"]))
            return
        # About +Z the entity runs counter-clockwise; an arc about -Z is the same curve run from
        # its end back to its start.
        start, end = arc_point(record, 0.0), arc_point(record, record["angle"])
        if record["normal"][2] < 0:
            start, end = end, start
        begin = entity.dxf.start_angle
        sweep = (entity.dxf.end_angle - begin) % 360.0
        def at(degrees):
            a = math.radians(degrees)
            return (center[0] + radius * math.cos(a), center[1] + radius * math.sin(a), center[2])
        self.near(label + " start", at(begin), start)
        self.near(label + " end", at(begin + sweep), end)
        self.near(label + " middle", at(begin + sweep / 2), arc_point(record, record["angle"] / 2))


def largest_radius(entities):
    """The largest distance from the origin of the points of the entities, as ezdxf draws them."""
    largest = 0.0
    for entity in entities:
        kind = entity.dxftype()
        if kind == "LINE":
            points = [entity.dxf.start, entity.dxf.end]
        else:
            points = list(entity.flattening(1e-4))
        largest = max([largest] + [math.hypot(p[0], p[1]) for p in points])
    return largest


def main(argv):
    args = argv[1:]
    options = {}
    while len(args) > 2 and args[-2] in ("--units", "--outside-diameter"):
        options[args[-2]] = args[-1]
        args = args[:-2]
    if len(args) != 2 or options.get("--units", "in") not in UNITS:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 64
    dxf_path, json_path = args
    unit = options.get("--units", "in")
    records = load_records(json_path)
    tolerance = 1e-9 * max(1.0, drawing_size(records))
    curves = [(i, r) for i, r in enumerate(records)
              if r["kind"] in ("line", "arc", "spline") and has_extent(r, tolerance)]
    names = layer_names(records)

    doc, found = recover.readfile(dxf_path)
    audit = doc.audit()
    units = doc.header.get("$INSUNITS")
    measurement = doc.header.get("$MEASUREMENT")
    entities = list(doc.modelspace())
    check = Checker(tolerance)
    for error in found.errors:
        check.fault("recover: %s" % (error.message,))
    for error in audit.errors:
        check.fault("audit: %s" % (error.message,))
    if (units, measurement) != UNITS[unit]:
        check.fault("$INSUNITS %r and $MEASUREMENT %r, expected %r and %r (%s)" % (
            units, measurement, UNITS[unit][0], UNITS[unit][1], unit))
    for i, entity in enumerate(entities):
        kind = entity.dxftype()
        if kind in ("ARC", "CIRCLE") and not entity.dxf.radius > 0:
            check.fault("entity %d: an %s of radius %r" % (i, kind, entity.dxf.radius))
        if kind == "LINE" and not distance(entity.dxf.start, entity.dxf.end) > 0:
            check.fault("entity %d: a LINE of length 0" % i)
    if "--outside-diameter" in options:
        wanted = float(options["--outside-diameter"])
        diameter = 2 * largest_radius(entities)
        print("outside diameter %.6g, expected %.6g" % (diameter, wanted))
        if not abs(diameter - wanted) <= 0.01 * wanted:
            check.fault("outside diameter %r, expected %r within 1%%" % (diameter, wanted))
    if len(entities) != len(curves):
        check.fault("%d model-space entities for %d curve records" % (len(entities), len(curves)))

    kinds = {"spline": ("SPLINE",), "line": ("LINE",), "arc": ("ARC", "CIRCLE")}
    counts = {}
    for i, (entity, (index, record)) in enumerate(zip(entities, curves)):
        kind = entity.dxftype()
        counts[kind] = counts.get(kind, 0) + 1
        label = "entity %d (%s) of record %d (%s)" % (i, kind, index, record["kind"])
        if kind not in kinds[record["kind"]]:
            check.fault("%s: expected %s" % (label, " or ".join(kinds[record["kind"]])))
            continue
        layer = names.get(record["layer"], "Layer %d" % record["layer"])
        if entity.dxf.layer != layer:
            check.fault("%s: on layer %r, expected %r" % (label, entity.dxf.layer, layer))
        colour = ACI[record["color"]] if record["color"] < len(ACI) else 7
        if entity.dxf.color != colour:
            check.fault("%s: colour %r, expected %r" % (label, entity.dxf.color, colour))
        getattr(check, record["kind"])(label, entity, record)

    print("recover %d audit %d units %s entities %d records %d %s" % (
        len(found.errors), len(audit.errors), units, len(entities), len(curves),
        " ".join("%s=%d" % item for item in sorted(counts.items()))))
    print("%d points compared, largest distance %.3g, tolerance %.3g" % (
        check.samples, check.largest, tolerance))
    for text in check.faults[:FAULTS_SHOWN]:
        print("FAULT " + text)
    if len(check.faults) > FAULTS_SHOWN:
        print("... and %d more faults" % (len(check.faults) - FAULTS_SHOWN))
    return 1 if check.faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
