#!/usr/bin/python3
"""Writes the generated DXF fixtures with ezdxf (an independent DXF writer) and
the table of expected parts for every fixture that the DXF tests load.

Run with Debian's python3 (python3-ezdxf 0.18):  /usr/bin/python3 make_fixtures.py
Outputs are committed; rerun only when a fixture changes. A rerun gives every
drawing new time stamps and GUIDs in its header: commit only the drawings
whose entities changed.

Expected values come from the drawings' own geometry: analytic areas for the
drawings made here, and for the copied real drawings an independent loop
analysis below (edges chained by their end points, arcs flattened finely by
ezdxf, loops nested by point-in-polygon, a part's material its outer loop
less the loops standing directly in it).
"""

import math
import os
import random

import ezdxf
import ezdxf.path
from ezdxf.math import rational_bspline_from_arc

HERE = os.path.dirname(os.path.abspath(__file__))


def new_doc(units=4):
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = units
    return doc, doc.modelspace()


def save(doc, name):
    doc.saveas(os.path.join(HERE, name))


def rect(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def rounded_rect_entities(x, y, w, h, r):
    """Four LINEs and four ARCs (counter-clockwise, as DXF arcs are)."""
    lines = [
        ((x + r, y), (x + w - r, y)),
        ((x + w, y + r), (x + w, y + h - r)),
        ((x + w - r, y + h), (x + r, y + h)),
        ((x, y + h - r), (x, y + r)),
    ]
    arcs = [
        ((x + w - r, y + r), r, 270, 360),
        ((x + w - r, y + h - r), r, 0, 90),
        ((x + r, y + h - r), r, 90, 180),
        ((x + r, y + r), r, 180, 270),
    ]
    return [("LINE", l) for l in lines] + [("ARC", a) for a in arcs]


def slot_entities(cx, cy, length, r):
    """An obround: two half circles joined by two lines."""
    x0, x1 = cx - length / 2, cx + length / 2
    return [
        ("LINE", ((x0, cy - r), (x1, cy - r))),
        ("ARC", ((x1, cy), r, 270, 90)),
        ("LINE", ((x1, cy + r), (x0, cy + r))),
        ("ARC", ((x0, cy), r, 90, 270)),
    ]


def add_shuffled(msp, entities, rng):
    entities = list(entities)
    rng.shuffle(entities)
    for kind, data in entities:
        if kind == "LINE":
            a, b = data
            if rng.random() < 0.5:
                a, b = b, a
            msp.add_line(a, b)
        else:
            centre, r, start, end = data
            msp.add_arc(centre, r, start, end)


def rounded_rect_area(w, h, r):
    return w * h - (4 - math.pi) * r * r


def slot_area(length, r):
    return 2 * r * length + math.pi * r * r


def bulge_segment_area(chord, bulge):
    """Area between a bulged segment's arc and its chord."""
    sweep = 4 * math.atan(abs(bulge))
    r = chord / (2 * math.sin(sweep / 2))
    return r * r / 2 * (sweep - math.sin(sweep))


def flattening_allowance(total_sweep, area, tol=2.0):
    """Relative area error the reader may make on arcs of this total sweep
    (radians): chords of at most tol stray from an arc of radius r by at most
    tol^2 / (8 r) along its length r * sweep."""
    return total_sweep * tol * tol / 8 / area


def shoelace(points):
    s = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        s += x0 * y1 - x1 * y0
    return abs(s) / 2


# ---------------------------------------------------------------------------
# Generated drawings: (file, parts, holes, total net area, relative tolerance)
# The tolerance covers the reader's flattening of arcs into chords.
# ---------------------------------------------------------------------------

def make_generated():
    rows = []
    rng = random.Random(20240611)

    # Closed LWPOLYLINE outline with two LWPOLYLINE holes; a collinear extra
    # vertex on the bottom edge, and a bulge of 0.5 that swells the second
    # hole's bottom side out of its rectangle.
    doc, msp = new_doc()
    outer = [(0, 0), (50, 0), (100, 0), (100, 60), (0, 60)]
    msp.add_lwpolyline(outer, close=True)
    msp.add_lwpolyline(rect(10, 10, 20, 10), close=True)
    msp.add_lwpolyline([(60, 35, 0, 0, 0.5), (80, 35), (80, 45), (60, 45)], format="xyseb", close=True)
    save(doc, "plate_lwpoly_holes.dxf")
    area = 6000 - 200 - 200 - bulge_segment_area(20, 0.5)
    rows.append(("plate_lwpoly_holes.dxf", 1, 2, area, flattening_allowance(4 * math.atan(0.5), area)))

    # A 100 x 40 obround plate as one LWPOLYLINE: two half-circle bulges, the
    # second on the closing segment.
    doc, msp = new_doc()
    msp.add_lwpolyline([(20, 0, 0), (80, 0, 1), (80, 40, 0), (20, 40, 1)], format="xyb", close=True)
    save(doc, "bulge_obround_plate.dxf")
    area = slot_area(60, 20)
    rows.append(("bulge_obround_plate.dxf", 1, 0, area, flattening_allowance(2 * math.pi, area)))

    # A 120 x 80 plate with rounded corners (radius 10) drawn clockwise, so
    # its corner bulges are negative, the last on the closing segment; a
    # half-circle notch (radius 15) in its top side bulges the other way. An
    # obround slot hole drawn counter-clockwise with positive bulges.
    doc, msp = new_doc()
    q = -math.tan(math.pi / 8)
    msp.add_lwpolyline([(0, 10, 0), (0, 70, q), (10, 80, 0), (45, 80, 1), (75, 80, 0), (110, 80, q),
                        (120, 70, 0), (120, 10, q), (110, 0, 0), (10, 0, q)], format="xyb", close=True)
    msp.add_lwpolyline([(40, 27, 0), (80, 27, 1), (80, 43, 0), (40, 43, 1)], format="xyb", close=True)
    save(doc, "bulge_plate_slot.dxf")
    area = rounded_rect_area(120, 80, 10) - math.pi * 15 * 15 / 2 - slot_area(40, 8)
    rows.append(("bulge_plate_slot.dxf", 1, 1, area, flattening_allowance(5 * math.pi, area)))

    # LWPOLYLINE plate with three CIRCLE holes.
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 120, 80), close=True)
    for cx in (30, 60, 90):
        msp.add_circle((cx, 40), 10)
    save(doc, "plate_circle_holes.dxf")
    rows.append(("plate_circle_holes.dxf", 1, 3, 9600 - 3 * math.pi * 100, 0.005))

    # Two rounded plates of LINEs and ARCs, each with an obround slot, every
    # entity in random order and lines in random direction.
    doc, msp = new_doc()
    ents = rounded_rect_entities(0, 0, 100, 50, 10) + slot_entities(50, 25, 40, 8)
    ents += rounded_rect_entities(150, 0, 60, 40, 5) + slot_entities(180, 20, 20, 5)
    add_shuffled(msp, ents, rng)
    save(doc, "arcs_lines_shuffled.dxf")
    area = (rounded_rect_area(100, 50, 10) - slot_area(40, 8) + rounded_rect_area(60, 40, 5) - slot_area(20, 5))
    rows.append(("arcs_lines_shuffled.dxf", 2, 2, area, 0.005))

    # A closed outline drawn as one clamped cubic SPLINE whose first and last
    # control points coincide.
    doc, msp = new_doc()
    ctrl = [(0, 0), (40, -20), (90, 0), (110, 40), (80, 80), (30, 90), (-10, 50), (0, 0)]
    spline = msp.add_open_spline(ctrl, degree=3)
    save(doc, "spline_outline.dxf")
    tool = spline.construction_tool()
    pts = [(p.x, p.y) for p in tool.approximate(segments=20000)]
    rows.append(("spline_outline.dxf", 1, 0, shoelace(pts[:-1]), 0.005))

    # A plate drawn in inches: the reader keeps drawing units.
    doc, msp = new_doc(units=1)
    msp.add_lwpolyline(rect(0, 0, 4, 2), close=True)
    msp.add_circle((1, 1), 0.5)
    save(doc, "inch_plate.dxf")
    rows.append(("inch_plate.dxf", 1, 1, 8 - math.pi * 0.25, 0.005))

    # Only one closed square survives: an open U of three lines, an open
    # LWPOLYLINE, an old POLYLINE, a text and an ellipse are no parts.
    doc, msp = new_doc()
    msp.add_line((0, 0), (100, 0))
    msp.add_line((100, 0), (100, 100))
    msp.add_line((100, 100), (0, 100))
    msp.add_lwpolyline(rect(200, 0, 50, 50), close=False)
    msp.add_polyline2d(rect(300, 0, 50, 50), close=True)
    msp.add_text("PLATE 1").set_placement((0, 150))
    msp.add_ellipse((500, 0), major_axis=(40, 0), ratio=0.5)
    for a, b in [((400, 0), (430, 0)), ((430, 30), (430, 0)), ((430, 30), (400, 30)), ((400, 0), (400, 30))]:
        msp.add_line(a, b)
    save(doc, "open_chains.dxf")
    rows.append(("open_chains.dxf", 1, 0, 900.0, 1e-9))

    # Three concentric circles: one part with two holes (an island inside a
    # hole is a further hole of the same part, and takes no material of it).
    doc, msp = new_doc()
    for r in (10, 50, 30):
        msp.add_circle((0, 0), r)
    save(doc, "concentric_circles.dxf")
    rows.append(("concentric_circles.dxf", 1, 2, math.pi * (2500 - 900), 0.01))

    # An L-shaped outline with a small square in its notch: two parts.
    doc, msp = new_doc()
    msp.add_lwpolyline([(0, 0), (100, 0), (100, 40), (40, 40), (40, 100), (0, 100)], close=True)
    msp.add_lwpolyline(rect(60, 60, 20, 20), close=True)
    save(doc, "l_with_notch_square.dxf")
    rows.append(("l_with_notch_square.dxf", 2, 0, 6400 + 400, 1e-9))

    # A square drawn inside a block definition that is never inserted: the
    # block adds nothing.
    doc, msp = new_doc()
    block = doc.blocks.new("PLATE")
    block.add_lwpolyline(rect(0, 0, 30, 20), close=True)
    save(doc, "block_only.dxf")
    rows.append(("block_only.dxf", 0, 0, 0.0, 1e-9))

    # A 160 x 80 plate of LINEs whose three holes are written with the
    # extrusion 0, 0, -1, as mirroring CAD programs write them: their own x
    # is the negated world x, and their arcs and bulges turn the other way.
    # An obround LWPOLYLINE slot (bulged ends), a CIRCLE and a round hole of
    # two ARCs. Read unmirrored, every hole would lie left of the plate.
    doc, msp = new_doc()
    for a, b in [((0, 0), (160, 0)), ((160, 0), (160, 80)), ((160, 80), (0, 80)), ((0, 80), (0, 0))]:
        msp.add_line(a, b)
    down = {"extrusion": (0, 0, -1)}
    msp.add_lwpolyline([(-20, 30, 1), (-20, 50, 0), (-50, 50, 1), (-50, 30, 0)], format="xyb", close=True,
                       dxfattribs=down)
    msp.add_circle((-80, 40), 12, dxfattribs=down)
    msp.add_arc((-125, 40), 15, 90, 270, dxfattribs=down)
    msp.add_arc((-125, 40), 15, 270, 90, dxfattribs=down)
    save(doc, "mirrored_holes_plate.dxf")
    area = 160 * 80 - slot_area(30, 10) - math.pi * 144 - math.pi * 225
    rows.append(("mirrored_holes_plate.dxf", 1, 3, area, 0.005))

    # A 200 x 100 plate of LINEs whose holes are blocks: a pointed tab
    # (block HOLE, base point 10, 0) inserted three times, once mirrored near
    # the right edge, where unmirrored it would cross the edge; and a block
    # PAIR of two INSERTs of block ROUND (a circle of radius 5), placed twice,
    # once turned a quarter. A block TITLE that no INSERT places would be a
    # part of its own.
    doc, msp = new_doc()
    for a, b in [((0, 0), (200, 0)), ((200, 0), (200, 100)), ((200, 100), (0, 100)), ((0, 100), (0, 0))]:
        msp.add_line(a, b)
    hole = doc.blocks.new("HOLE", base_point=(10, 0))
    hole.add_lwpolyline([(10, -6), (22, -6), (28, 0), (22, 6), (10, 6)], close=True)
    round_hole = doc.blocks.new("ROUND")
    round_hole.add_circle((0, 0), 5)
    pair = doc.blocks.new("PAIR")
    pair.add_blockref("ROUND", (0, 0))
    pair.add_blockref("ROUND", (0, 20))
    title = doc.blocks.new("TITLE")
    title.add_lwpolyline(rect(0, 0, 300, 40), close=True)
    msp.add_blockref("HOLE", (20, 50))
    msp.add_blockref("HOLE", (60, 50))
    msp.add_blockref("HOLE", (190, 50), dxfattribs={"xscale": -1})
    msp.add_blockref("PAIR", (110, 20))
    msp.add_blockref("PAIR", (150, 80), dxfattribs={"rotation": 90})
    save(doc, "block_holes_plate.dxf")
    area = 200 * 100 - 3 * (144 + 36) - 4 * math.pi * 25
    rows.append(("block_holes_plate.dxf", 1, 7, area, 0.005))
    return rows


def make_holes_in_holes():
    """Outlines standing inside holes: each is a further hole of the part, and
    only the holes standing directly in the part take its material. Every
    area is checked against the loop analysis below as well."""
    rows = []
    # A 100 x 100 plate with a round hole of radius 45 holding a ring: an
    # island of radius 40 with its own hole of radius 20. Subtracting every
    # hole would leave nothing.
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 100, 100), close=True)
    for r in (45, 40, 20):
        msp.add_circle((50, 50), r)
    save(doc, "ring_in_hole.dxf")
    rows.append(("ring_in_hole.dxf", 1, 3, 10000 - math.pi * 45 ** 2, 0.005))

    # A 200 x 150 frame of LINEs with a 190 x 140 window in which three small
    # parts are laid (60 x 40, 50 x 30, 40 x 40: more than the frame's own
    # material).
    doc, msp = new_doc()
    for pts in (rect(0, 0, 200, 150), rect(5, 5, 190, 140)):
        for a, b in zip(pts, pts[1:] + pts[:1]):
            msp.add_line(a, b)
    for x, y, w, h in ((15, 15, 60, 40), (90, 20, 50, 30), (20, 80, 40, 40)):
        msp.add_lwpolyline(rect(x, y, w, h), close=True)
    save(doc, "frame_window_parts.dxf")
    rows.append(("frame_window_parts.dxf", 1, 4, 200 * 150 - 190 * 140, 1e-9))

    # A 120 x 80 plate with four counterbores drawn as rings (radius 8 around
    # radius 4.5).
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 120, 80), close=True)
    for cx, cy in ((15, 15), (105, 15), (15, 65), (105, 65)):
        msp.add_circle((cx, cy), 8)
        msp.add_circle((cx, cy), 4.5)
    save(doc, "counterbore_plate.dxf")
    rows.append(("counterbore_plate.dxf", 1, 8, 9600 - 4 * math.pi * 64, 0.005))

    # Closed outlines all below the minimum area of 1 mm2: squares of 0.5 and
    # 0.8, and a 1.2 x 1.2 square with a 0.7 x 0.7 hole (0.95 of material; its
    # wall is wider than the join tolerance, so the two are not one outline).
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 0.5, 0.5), close=True)
    msp.add_lwpolyline(rect(10, 0, 0.8, 0.8), close=True)
    msp.add_lwpolyline(rect(20, 0, 1.2, 1.2), close=True)
    msp.add_lwpolyline(rect(20.25, 0.25, 0.7, 0.7), close=True)
    save(doc, "tiny_outlines.dxf")
    rows.append(("tiny_outlines.dxf", 0, 0, 0.0, 1e-9))

    # Islands whose flattened outlines touch or cross the flattened outline
    # of the hole they stand in, though they stand in it: a round island of
    # radius 10 tangent inside a round hole of radius 30 of a 100 x 100
    # plate, drawn at three angles; a square with its corners on the round
    # hole; a quadrilateral island with one corner 0.03 beyond the long side
    # of a triangular hole. None takes material.
    for angle in (0, 13, 45):
        doc, msp = new_doc()
        msp.add_lwpolyline(rect(0, 0, 100, 100), close=True)
        msp.add_circle((50, 50), 30)
        a = math.radians(angle)
        msp.add_circle((50 + 20 * math.cos(a), 50 + 20 * math.sin(a)), 10)
        save(doc, f"tangent_island_{angle}.dxf")
        rows.append((f"tangent_island_{angle}.dxf", 1, 2, 10000 - math.pi * 900, 0.005))
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 100, 100), close=True)
    msp.add_circle((50, 50), 30)
    msp.add_lwpolyline([(50 + 30 * math.cos(math.radians(a)), 50 + 30 * math.sin(math.radians(a)))
                        for a in (30, 120, 210, 300)], close=True)
    save(doc, "square_on_round_hole.dxf")
    rows.append(("square_on_round_hole.dxf", 1, 2, 10000 - math.pi * 900, 0.005))
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 100, 100), close=True)
    msp.add_lwpolyline([(20, 20), (80, 20), (20, 80)], close=True)
    msp.add_lwpolyline([(30, 30), (60, 30), (50.02, 50.02), (30, 60)], close=True)
    save(doc, "island_poking_out.dxf")
    rows.append(("island_poking_out.dxf", 1, 2, 10000 - 1800, 1e-9))

    # A grille: a plate with eight concentric C-shaped slots (annuli of 350
    # degrees, two ARCs closed by two LINEs, the bridge turned 7 degrees from
    # slot to slot). Each slot's box holds the smaller slots, yet none stands
    # in another: all eight take material.
    doc, msp = new_doc()
    slots = 8
    half = 10 + 3 * slots + 20
    msp.add_lwpolyline(rect(-half, -half, 2 * half, 2 * half), close=True)
    area = 4 * half * half
    for k in range(slots):
        r0, r1 = 10 + 3 * k, 11.5 + 3 * k
        a0 = (5 + 7 * k) % 360
        a1 = (a0 + 350) % 360
        msp.add_arc((0, 0), r0, a0, a1)
        msp.add_arc((0, 0), r1, a0, a1)
        for a in (math.radians(a0), math.radians(a1)):
            msp.add_line((r0 * math.cos(a), r0 * math.sin(a)), (r1 * math.cos(a), r1 * math.sin(a)))
        area -= 350 / 360 * math.pi * (r1 * r1 - r0 * r0)
    save(doc, "grille_slots.dxf")
    rows.append(("grille_slots.dxf", 1, slots, area, 0.005))

    for name, parts, holes, area, tol in rows:
        _, got_parts, got_holes, got_area = analyse(name)
        assert (got_parts, got_holes) == (parts, holes), name
        assert abs(got_area - area) <= max(area * tol, 1e-6), (name, got_area, area)
    return rows


BLOB = [(4.5, 0.0), (5.0, -0.1), (5.3, 0.3), (5.2, 0.8), (4.8, 0.9), (4.4, 0.5), (4.5, 0.0)]


def plate_with_close_holes(msp, k):
    """A 3 x 1.2 plate of LINEs with square holes of 0.3 and 0.25 of LINEs 0.1 apart,
    their lines interleaved in the file, and a round hole of radius 0.4;
    beside it a 0.8 x 0.5 part and a closed cubic SPLINE (all lengths times
    k)."""
    def lines_of(pts):
        return [((a[0] * k, a[1] * k), (b[0] * k, b[1] * k)) for a, b in zip(pts, pts[1:] + pts[:1])]
    for a, b in lines_of(rect(0, 0, 3, 1.2)):
        msp.add_line(a, b)
    for one, two in zip(lines_of(rect(0.6, 0.45, 0.3, 0.3)), lines_of(rect(1.0, 0.45, 0.25, 0.25))):
        msp.add_line(*one)
        msp.add_line(*two)
    msp.add_circle((2.2 * k, 0.6 * k), 0.4 * k)
    msp.add_lwpolyline([(x * k, y * k) for x, y in rect(3.5, 0, 0.8, 0.5)], close=True)
    msp.add_open_spline([(x * k, y * k) for x, y in BLOB], degree=3)


def make_repeated_outlines():
    """Outlines that end where they come back to their start, and outlines
    drawn more than once that count once. Every drawing but the spline one is
    checked against the loop analysis below as well."""
    rows = []
    # A 269 x 119 outline drawn on four layers one over the other, as a stack
    # of laser-cut layers is drawn: each a closed clamped cubic SPLINE (its
    # corner control points tripled, so its sides are straight), the third
    # with its control points reversed.
    doc, msp = new_doc()
    corners = [(269, 0), (269, 119), (0, 119), (0, 0)]
    ctrl = [(0, 0)] + [c for c in corners[:-1] for _ in range(3)] + [(0, 0)]
    for k in range(4):
        doc.layers.add(f"CAPA_{k + 1}")
        msp.add_open_spline(ctrl[::-1] if k == 2 else ctrl, degree=3, dxfattribs={"layer": f"CAPA_{k + 1}"})
    save(doc, "stacked_layers.dxf")
    tool = msp.query("SPLINE")[0].construction_tool()
    pts = [(p.x, p.y) for p in tool.approximate(segments=20000)]
    rows.append(("stacked_layers.dxf", 1, 0, shoelace(pts[:-1]), 0.005))

    # Three 106 x 106 frames (10 mm wide) drawn edge to edge in an L, each
    # outline its own four LINEs (so the shared edges are drawn twice),
    # counter-clockwise from a corner it shares with another frame.
    analysed = []
    doc, msp = new_doc()
    for x, y, start in ((0, 0, 2), (106, 0, 0), (0, 106, 3)):
        for pts in (rect(x, y, 106, 106), rect(x + 10, y + 10, 86, 86)):
            pts = pts[start:] + pts[:start]
            for a, b in zip(pts, pts[1:] + pts[:1]):
                msp.add_line(a, b)
    save(doc, "frames_shared_edges.dxf")
    analysed.append(("frames_shared_edges.dxf", 3, 3, 3 * (106 * 106 - 86 * 86), 1e-9))

    # A 120 x 60 plate with two obround slots of LINEs and ARCs, each followed
    # in the file by a LINE that starts where the slot's outline starts (a
    # centre mark running off it).
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 120, 60), close=True)
    for cx in (35, 85):
        x0, x1 = cx - 15, cx + 15
        msp.add_line((x0, 22), (x1, 22))
        msp.add_arc((x1, 30), 8, 270, 90)
        msp.add_line((x1, 38), (x0, 38))
        msp.add_arc((x0, 30), 8, 90, 270)
        msp.add_line((x0, 22), (x0, 8))
    save(doc, "slot_touching_line.dxf")
    analysed.append(("slot_touching_line.dxf", 1, 2, 7200 - 2 * slot_area(30, 8), 0.005))

    # A 120 x 80 plate as a closed LWPOLYLINE and again as four LINEs; a
    # CIRCLE hole drawn twice; another drawn as a CIRCLE twice, a CIRCLE whose
    # radius is 0.1 larger (within the join tolerance: the same outline) and
    # two ARCs. Five outlines repeat others.
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 120, 80), close=True)
    pts = rect(0, 0, 120, 80)
    for a, b in zip(pts, pts[1:] + pts[:1]):
        msp.add_line(a, b)
    msp.add_circle((30, 40), 10)
    msp.add_circle((30, 40), 10)
    msp.add_circle((80, 40), 12)
    msp.add_circle((80, 40), 12)
    msp.add_circle((80, 40), 12.1)
    msp.add_arc((80, 40), 12, 0, 180)
    msp.add_arc((80, 40), 12, 180, 360)
    save(doc, "repeated_circles.dxf")
    analysed.append(("repeated_circles.dxf", 1, 2, 9600 - math.pi * (100 + 144), 0.005))

    # A 120 x 80 plate of LINEs with three ARCs each drawn twice (marks to
    # engrave): each pair joins into a loop out and back along itself, which
    # encloses nothing.
    doc, msp = new_doc()
    pts = rect(0, 0, 120, 80)
    for a, b in zip(pts, pts[1:] + pts[:1]):
        msp.add_line(a, b)
    for cx, r, start, end in ((30, 12, 20, 160), (60, 9.5, 200, 340), (90, 7.3, 45, 300)):
        msp.add_arc((cx, 40), r, start, end)
        msp.add_arc((cx, 40), r, start, end)
    save(doc, "arcs_drawn_twice.dxf")
    analysed.append(("arcs_drawn_twice.dxf", 1, 0, 9600.0, 1e-9))

    for name, parts, holes, area, tol in analysed:
        _, got_parts, got_holes, got_area = analyse(name)
        assert (got_parts, got_holes) == (parts, holes), (name, got_parts, got_holes)
        assert abs(got_area - area) <= max(area * tol, 1e-6), (name, got_area, area)
    return rows + analysed


def make_units_and_weights():
    rows = []
    # The same plate in inches and in millimetres: read with the input scale
    # 25.4 and 1, they must give the same parts.
    doc, msp = new_doc(units=1)
    plate_with_close_holes(msp, 1.0)
    save(doc, "inch_plate_close_holes.dxf")
    doc, msp = new_doc(units=4)
    plate_with_close_holes(msp, 25.4)
    save(doc, "mm_plate_close_holes.dxf")
    k2 = 25.4 * 25.4
    tool = doc.modelspace().query("SPLINE")[0].construction_tool()
    blob = shoelace([(p.x, p.y) for p in tool.approximate(segments=20000)][:-1])
    area = (3.6 - 0.09 - 0.0625 - math.pi * 0.16 + 0.4) * k2 + blob
    rows.append(("mm_plate_close_holes.dxf", 3, 3, area, 0.005))

    # A disc of radius 50 as a rational quadratic SPLINE (weights 1 and
    # sqrt(2)/2), as NURBS modellers write circles.
    doc, msp = new_doc()
    nurbs = rational_bspline_from_arc(center=(0, 0), radius=50, start_angle=0, end_angle=360)
    msp.add_rational_spline(nurbs.control_points, nurbs.weights(), degree=nurbs.degree, knots=nurbs.knots())
    save(doc, "rational_spline_circle.dxf")
    tool = doc.modelspace().query("SPLINE")[0].construction_tool()
    pts = [(p.x, p.y) for p in tool.approximate(segments=20000)]
    assert abs(shoelace(pts[:-1]) / (math.pi * 2500) - 1) < 1e-6
    rows.append(("rational_spline_circle.dxf", 1, 0, math.pi * 2500, 0.005))
    return rows


# ---------------------------------------------------------------------------
# Independent loop analysis of the copied real drawings.
# ---------------------------------------------------------------------------

def hidden_layers(doc):
    """Names (lower case, as ezdxf keys them) of the frozen or switched-off layers."""
    return {layer.dxf.name.lower() for layer in doc.layers if layer.is_off() or layer.is_frozen()}


def world_entities(entities, hidden=frozenset(), parent_layer=None):
    """The entities with every INSERT replaced by what it places (ezdxf's own
    block expansion, array copies and nested INSERTs included), all in world
    coordinates. Entities and INSERTs on a hidden layer are left out; one on
    layer 0 inside a block takes the layer of the INSERT placing it. Array
    copies that fall on one place are placed once."""
    for e in entities:
        layer = e.dxf.layer
        if layer == "0" and parent_layer is not None:
            layer = parent_layer
        if layer.lower() in hidden:
            continue
        if e.dxftype() != "INSERT":
            yield e
        elif e.mcount > 1:
            places = set()
            for copy in e.multi_insert():
                at = tuple(round(c, 9) for c in copy.dxf.insert)
                if at not in places:
                    places.add(at)
                    yield from world_entities(copy.virtual_entities(), hidden, layer)
        else:
            yield from world_entities(e.virtual_entities(), hidden, layer)


def edges_of(doc):
    """(start, end, points) per LINE/ARC, and closed loops of CIRCLE/closed LWPOLYLINE."""
    edges, loops = [], []
    for e in world_entities(doc.modelspace(), hidden_layers(doc)):
        t = e.dxftype()
        if t == "LINE":
            a, b = e.dxf.start, e.dxf.end
            edges.append([(a.x, a.y), (b.x, b.y)])
        elif t == "ARC":
            edges.append([(p.x, p.y) for p in e.flattening(0.0005)])
        elif t in ("CIRCLE", "ELLIPSE"):
            loops.append([(p.x, p.y) for p in e.flattening(0.0005)][:-1])
        elif t == "LWPOLYLINE" and e.closed:
            loops.append([(p.x, p.y) for p in ezdxf.path.make_path(e).flattening(0.0005)][:-1])
    return edges, loops


def diagonal(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return math.hypot(max(xs) - min(xs), max(ys) - min(ys))


def chain_loops(edges, tol=0.2):
    """Edges joined end to end; a loop ends where it comes back to its start
    (unless it is still within the tolerance of one spot, a stub there)."""
    near = lambda p, q: math.hypot(p[0] - q[0], p[1] - q[1]) <= tol
    closed = lambda pts: near(pts[0], pts[-1]) and diagonal(pts) > 2 * tol
    unused = list(range(len(edges)))
    loops = []
    while unused:
        cur = list(edges[unused.pop(0)])
        grown = True
        while grown and not closed(cur):
            grown = False
            for k in list(unused):
                e = edges[k]
                if near(cur[-1], e[0]):
                    cur += e[1:]
                elif near(cur[-1], e[-1]):
                    cur += e[::-1][1:]
                else:
                    continue
                unused.remove(k)
                grown = True
                break
        if len(cur) >= 4 and closed(cur):
            loops.append(cur[:-1])
    return loops


def segment_distance(p, a, b):
    vx, vy = b[0] - a[0], b[1] - a[1]
    length2 = vx * vx + vy * vy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * vx + (p[1] - a[1]) * vy) / length2))
    return math.hypot(p[0] - a[0] - t * vx, p[1] - a[1] - t * vy)


def repeats(a, b, tol=0.2):
    """Every point of each loop within tol of the other's outline."""
    def box(l):
        return (min(p[0] for p in l), min(p[1] for p in l), max(p[0] for p in l), max(p[1] for p in l))
    if any(abs(u - v) > tol for u, v in zip(box(a), box(b))):
        return False
    def near_all(points, loop):
        edges = list(zip(loop, loop[1:] + loop[:1]))
        return all(any(segment_distance(p, s, e) <= tol for s, e in edges) for p in points)
    return near_all(a, b) and near_all(b, a)


def without_repeats(loops):
    """A loop drawn again (on another layer, twice over) counts once: the first."""
    kept = []
    for l in loops:
        if not any(repeats(l, k) for k in kept):
            kept.append(l)
    return kept


def inside(p, poly):
    x, y = p
    c = False
    for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
        if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
            c = not c
    return c


def analyse(name):
    doc = ezdxf.readfile(os.path.join(HERE, name))
    edges, loops = edges_of(doc)
    loops += chain_loops(edges)
    # A loop drawn out and back along itself encloses nothing.
    loops = without_repeats([l for l in loops if shoelace(l) > 1e-9])
    loops.sort(key=shoelace, reverse=True)
    roots = []  # [area, holes]
    owner = []
    depth = []
    for i, l in enumerate(loops):
        parent = None
        for j in range(i):
            # Two points of the loop, or its mean: a loop whose corners lie
            # on the curve that holds it stands in it too.
            mean = (sum(p[0] for p in l) / len(l), sum(p[1] for p in l) / len(l))
            if inside(l[0], loops[j]) or inside(l[len(l) // 2], loops[j]) or inside(mean, loops[j]):
                parent = j
        if parent is None:
            owner.append(len(roots))
            depth.append(0)
            roots.append([shoelace(l), 0])
        else:
            owner.append(owner[parent])
            depth.append(depth[parent] + 1)
            # Only the holes standing directly in the part take its material.
            if depth[i] == 1:
                roots[owner[parent]][0] -= shoelace(l)
            roots[owner[parent]][1] += 1
    parts = [r for r in roots if r[0] >= 1.0]
    return (name, len(parts), sum(r[1] for r in parts), sum(r[0] for r in parts))


def make_drawing_views():
    """Drawings whose outlines the reader must leave out, or count once:
    paper space, hidden layers, array copies on one place, a copy turned by
    a non-finite angle, open and arealess polylines. Their expected parts
    (but for the non-finite turn) come from the loop analysis on ezdxf's own
    view: its model space, its layer states, its array expansion. Returns
    the rows of the one that ezdxf cannot judge."""
    # A 100 x 70 part with a round hole in model space; on the layout tab a
    # 420 x 297 title-block frame (an INSERT) and a frame of LINEs; on a
    # second layout (a *Paper_Space0 block) a 200 x 100 outline.
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(50, 50, 100, 70), close=True)
    msp.add_circle((100, 85), 10)
    frame = doc.blocks.new("TITLE_FRAME")
    frame.add_lwpolyline(rect(0, 0, 420, 297), close=True)
    frame.add_lwpolyline(rect(240, 0, 180, 50), close=True)
    sheet = doc.layouts.get("Layout1")
    sheet.add_blockref("TITLE_FRAME", (0, 0))
    for a, b in [((10, 10), (410, 10)), ((410, 10), (410, 287)), ((410, 287), (10, 287)), ((10, 287), (10, 10))]:
        sheet.add_line(a, b)
    doc.layouts.new("Layout2").add_lwpolyline(rect(0, 0, 200, 100), close=True)
    save(doc, "paper_space_frame.dxf")

    # Outlines in paper space only: no part.
    doc, msp = new_doc()
    msp.add_text("SEE LAYOUT").set_placement((0, 0))
    sheet = doc.layouts.get("Layout1")
    sheet.add_lwpolyline(rect(0, 0, 420, 297), close=True)
    sheet.add_circle((100, 100), 20)
    save(doc, "paper_space_only.dxf")

    # A 30 x 20 rectangle placed by an INSERT of 3 columns spaced 0, and by
    # one of 3 columns spaced 0 and 2 rows spaced 40: one and two places.
    doc, msp = new_doc()
    block = doc.blocks.new("RECT")
    block.add_lwpolyline(rect(0, 0, 30, 20), close=True)
    msp.add_blockref("RECT", (10, 10), dxfattribs={"column_count": 3, "column_spacing": 0})
    msp.add_blockref("RECT", (100, 10), dxfattribs={"column_count": 3, "column_spacing": 0, "row_count": 2,
                                                     "row_spacing": 40})
    save(doc, "minsert_zero_spacing.dxf")

    # Layers FROZEN (frozen), OFF (switched off) and CUT. On CUT a 152 x 93
    # plate with four holes and an INSERT of block BOSS (a circle on layer 0,
    # a square of LINEs on FROZEN); on FROZEN two construction squares over
    # the plate; on OFF (one of them written "off") a square of LINEs beside
    # it and an INSERT of BOSS, whose circle takes the layer OFF.
    doc, msp = new_doc()
    doc.layers.add("CUT")
    doc.layers.add("FROZEN").freeze()
    doc.layers.add("OFF").off()
    cut, frozen, off = {"layer": "CUT"}, {"layer": "FROZEN"}, {"layer": "OFF"}
    msp.add_lwpolyline(rect(0, 0, 152, 93), close=True, dxfattribs=cut)
    for x, y in [(10, 10), (142, 10), (142, 83), (10, 83)]:
        msp.add_circle((x, y), 3, dxfattribs=cut)
    msp.add_lwpolyline(rect(20, 20, 50, 50), close=True, dxfattribs=frozen)
    msp.add_lwpolyline(rect(80, 20, 50, 50), close=True, dxfattribs=frozen)
    for (a, b), attribs in zip([((200, 0), (240, 0)), ((240, 0), (240, 40)), ((240, 40), (200, 40)),
                                ((200, 40), (200, 0))], [off, off, {"layer": "off"}, off]):
        msp.add_line(a, b, dxfattribs=attribs)
    boss = doc.blocks.new("BOSS")
    boss.add_circle((0, 0), 8)
    for a, b in [((-12, -12), (12, -12)), ((12, -12), (12, 12)), ((12, 12), (-12, 12)), ((-12, 12), (-12, -12))]:
        boss.add_line(a, b, dxfattribs=frozen)
    msp.add_blockref("BOSS", (76, 46), dxfattribs=cut)
    msp.add_blockref("BOSS", (300, 50), dxfattribs=off)
    msp.add_text("OLD VERSION", dxfattribs=frozen).set_placement((0, 120))
    save(doc, "hidden_layers.dxf")

    # Open two-vertex LWPOLYLINEs (a cut list's leader lines), closed ones of
    # one and two vertices and a closed one on a line, beside a 100 x 70 part.
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 100, 70), close=True)
    for k in range(4):
        msp.add_lwpolyline([(120, 10 * k), (160, 10 * k)])
    msp.add_lwpolyline([(200, 0)], close=True)
    msp.add_lwpolyline([(210, 0)], close=True)
    msp.add_lwpolyline([(220, 0), (230, 0)], close=True)
    msp.add_lwpolyline([(240, 0), (250, 10), (260, 20)], close=True)
    save(doc, "lwpolyline_open_and_arealess.dxf")

    # A 100 x 70 part, and a copy of a block (a closed LWPOLYLINE and a
    # CIRCLE) turned by 1e308 degrees: the reader's turn is not finite there
    # and the copy is counted as passed over. ezdxf turns it (its radians stay
    # finite), so the expected part is the model space one alone.
    doc, msp = new_doc()
    msp.add_lwpolyline(rect(0, 0, 100, 70), close=True)
    hole = doc.blocks.new("FAR")
    hole.add_lwpolyline(rect(0, 0, 10, 10), close=True)
    hole.add_circle((0, 0), 5)
    msp.add_blockref("FAR", (300, 300), dxfattribs={"rotation": 1e308})
    save(doc, "insert_rotation_overflow.dxf")
    return [("insert_rotation_overflow.dxf", 1, 0, 7000.0, 1e-9)]


VIEWS = [
    ("paper_space_frame.dxf", 0.005),
    ("paper_space_only.dxf", 0),
    ("minsert_zero_spacing.dxf", 1e-9),
    ("hidden_layers.dxf", 0.005),
    ("lwpolyline_open_and_arealess.dxf", 1e-9),
]

BULGED = ["plate_lwpoly_holes.dxf", "bulge_obround_plate.dxf", "bulge_plate_slot.dxf"]

REAL = [
    ("dns__200x100With160x80Hole.dxf", 1e-9),
    ("dns__20x20outer10x10hole.dxf", 1e-9),
    ("dns__Donut.dxf", 1e-9),
    ("dns___4.dxf", 0.01),
    ("dxfp__arc1.dxf", 0),
    ("dxfp__polylines.dxf", 0),
    ("45kb__plate.dxf", 0.005),
    ("p3s__p3steelprov11.dxf", 0.005),
    ("p3s__marcosolov9.dxf", 0.005),
]


def main():
    rows = (make_generated() + make_units_and_weights() + make_drawing_views() + make_holes_in_holes() +
            make_repeated_outlines())
    for name, tol in VIEWS + REAL:
        n, parts, holes, area = analyse(name)
        rows.append((n, parts, holes, area, tol))
    with open(os.path.join(HERE, "expected_parts.tsv"), "w", newline="\n") as f:
        f.write("# file\tparts\tholes\tnet_area\trelative_tolerance  (written by make_fixtures.py)\n")
        for name, parts, holes, area, tol in rows:
            f.write(f"{name}\t{parts}\t{holes}\t{area:.9g}\t{tol:g}\n")

    # The straight and arc segments of every polyline of the bulged drawings,
    # as ezdxf explodes them (arcs counter-clockwise from start to end angle,
    # degrees), for a check that every point read lies on its outline.
    with open(os.path.join(HERE, "bulge_outlines.tsv"), "w", newline="\n") as f:
        f.write("# file\tLINE x0 y0 x1 y1 | ARC cx cy r start end  (ezdxf, written by make_fixtures.py)\n")
        for name in BULGED:
            doc = ezdxf.readfile(os.path.join(HERE, name))
            for e in doc.modelspace().query("LWPOLYLINE"):
                for v in e.virtual_entities():
                    if v.dxftype() == "LINE":
                        a, b = v.dxf.start, v.dxf.end
                        f.write(f"{name}\tLINE\t{a.x!r}\t{a.y!r}\t{b.x!r}\t{b.y!r}\n")
                    else:
                        c = v.dxf.center
                        f.write(f"{name}\tARC\t{c.x!r}\t{c.y!r}\t{v.dxf.radius!r}\t"
                                f"{v.dxf.start_angle!r}\t{v.dxf.end_angle!r}\n")

    # Blocks placed in column and row arrays, scaled, turned and mirrored,
    # with a nested INSERT, and the box of what ezdxf places for each drawing
    # (its own expansion of every INSERT and array copy, in world
    # coordinates). An uneven scale is left out where it would shear a turned
    # nested INSERT, which ezdxf's expansion cannot represent.
    with open(os.path.join(HERE, "block_arrays.tsv"), "w", newline="\n") as f:
        f.write("# file\toutlines\tmin_x\tmin_y\tmax_x\tmax_y  (ezdxf, written by make_fixtures.py)\n")
        for name, sx, sy, inner in [("block_array_mirrored.dxf", -1.5, 1.5, 45), ("block_array_uneven.dxf", 2, 0.5, 0)]:
            doc, msp = new_doc()
            tab = doc.blocks.new("T", base_point=(5, 1))
            tab.add_lwpolyline([(5, 1), (15, 1), (15, 5), (5, 5)], close=True)
            nest = doc.blocks.new("N", base_point=(2, 3))
            nest.add_blockref("T", (10, 10), dxfattribs={"xscale": -1, "rotation": inner})
            nest.add_circle((0, 0), 3)
            msp.add_blockref("N", (100, 50), dxfattribs={
                "xscale": sx, "yscale": sy, "rotation": 70, "column_count": 3, "row_count": 2,
                "column_spacing": 40, "row_spacing": 25})
            save(doc, name)
            xs, ys, count = [], [], 0
            for e in world_entities(doc.modelspace()):
                count += 1
                for v in ezdxf.path.make_path(e).flattening(0.0005):
                    xs.append(v.x)
                    ys.append(v.y)
            f.write(f"{name}\t{count}\t{min(xs)!r}\t{min(ys)!r}\t{max(xs)!r}\t{max(ys)!r}\n")

    # Points of the real splines at the parameters the reader samples, for a
    # check of the B-spline evaluation against ezdxf's own.
    doc = ezdxf.readfile(os.path.join(HERE, "dxfp__splines.dxf"))
    with open(os.path.join(HERE, "dxfp__splines_points.tsv"), "w", newline="\n") as f:
        f.write("# spline\tt\tx\ty  (ezdxf evaluation, written by make_fixtures.py)\n")
        for k, e in enumerate(doc.modelspace().query("SPLINE")):
            tool = e.construction_tool()
            knots = list(e.knots)
            ctrl = list(e.control_points)
            n, p = len(ctrl), min(e.dxf.degree, len(ctrl) - 1)
            t0, t1 = knots[p], knots[n]
            length = sum(math.dist(ctrl[i][:2], ctrl[i + 1][:2]) for i in range(n - 1))
            s = min(max(math.ceil(length / max(0.6 * 2.0, 0.35)), 32), 900)
            for i in range(0, s + 1, 50):
                t = (i / s) * (t1 - t0) + t0
                pt = tool.point(t)
                f.write(f"{k}\t{t!r}\t{pt.x!r}\t{pt.y!r}\n")


if __name__ == "__main__":
    main()
