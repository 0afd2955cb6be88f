"""Drawings of closed cells, the kind a boundary or parcel map holds, and the
oracles that say whether the centre lines traced from them enclose the same
cells.

  cell_drawings.py make DIR            draws the cases into DIR, one NAME.png
                                       each, and lists the names in DIR/names.txt
  cell_drawings.py faces DIR NAME...   NAME.png against NAME.gen (ARC generate
                                       lines in image pixels): the lines, noded
                                       where they touch (shapely unary_union,
                                       no snapping), enclose one face per white
                                       region of the drawing (4-connected,
                                       away from the border), each holding
                                       its region's deepest pixel; no line
                                       repeats another
  cell_drawings.py polygons DIR NAME...
                                       NAME.png against NAME.shp and NAME.dxf
                                       as OGR reads them (polygons built with
                                       a gap of one pixel): one valid ring per
                                       cell (a white region of 4 pixels or
                                       more), holding its deepest pixel; a
                                       pinhole smaller than that may join the
                                       ring of a cell or make a ring of its own

Exits 1 and says which drawing and region when a check fails. Pixel
centres are whole numbers (the centre of pixel i is i), as the program
places its lines.
"""
import os
import sys

import numpy as np
from PIL import Image, ImageDraw
from scipy import ndimage
from scipy.spatial import Voronoi
from shapely.geometry import LineString, Point, Polygon, box
from shapely.ops import polygonize, unary_union


def segments_voronoi(rng, size, cells, margin):
    w, h = size
    pts = rng.uniform([margin, margin], [w - margin, h - margin], size=(cells, 2))
    vor = Voronoi(pts)
    frame = box(margin, margin, w - margin, h - margin)
    out = [list(frame.exterior.coords)]
    for a, b in vor.ridge_vertices:
        if a < 0 or b < 0:
            continue
        cut = LineString([vor.vertices[a], vor.vertices[b]]).intersection(frame)
        if not cut.is_empty and cut.geom_type == "LineString":
            out.append(list(cut.coords))
    return out


def segments_lines(rng, size, count, margin):
    # Straight lines across a frame: crossings at every angle, acute ones too.
    w, h = size
    frame = box(margin, margin, w - margin, h - margin)
    out = [list(frame.exterior.coords)]
    for _ in range(count):
        a = rng.uniform(0, np.pi)
        cx, cy = rng.uniform([margin, margin], [w - margin, h - margin])
        far = 4 * (w + h)
        cut = LineString([(cx - far * np.cos(a), cy - far * np.sin(a)),
                          (cx + far * np.cos(a), cy + far * np.sin(a))]).intersection(frame)
        out.append(list(cut.coords))
    return out


def draw(segments, size, width, scale=1):
    img = Image.new("L", (size[0] * scale, size[1] * scale), 255)
    d = ImageDraw.Draw(img)
    r = width * scale / 2.0
    for s in segments:
        pts = [(x * scale, y * scale) for x, y in s]
        d.line(pts, fill=0, width=width * scale)
        if width * scale > 2:  # round joins
            for x, y in pts:
                d.ellipse([x - r + 0.5, y - r + 0.5, x + r - 0.5, y + r - 0.5], fill=0)
    if scale > 1:
        # Grey edges as a scanner gives them, then a threshold: ragged strokes.
        img = img.resize(size, Image.BOX).point(lambda v: 255 if v >= 128 else 0)
    return img


def make(folder):
    names = []
    size = (420, 340)
    for kind in ("voronoi", "lines"):
        for width in (1, 2, 3, 5):
            for seed in (1, 2):
                rng = np.random.default_rng(1000 * width + 10 * seed + (kind == "lines"))
                segs = (segments_voronoi(rng, size, 28, 16) if kind == "voronoi"
                        else segments_lines(rng, size, 9, 16))
                name = "%s-w%d-s%d" % (kind, width, seed)
                draw(segs, size, width).save(os.path.join(folder, name + ".png"))
                names.append(name)
    for width in (2, 4):
        rng = np.random.default_rng(77 + width)
        name = "ragged-w%d" % width
        draw(segments_voronoi(rng, size, 28, 16), size, width, scale=4).save(os.path.join(folder, name + ".png"))
        names.append(name)
    with open(os.path.join(folder, "names.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


def regions(png, least=1):
    """The white regions away from the border of at least `least` pixels:
    (label, x, y) of each one's deepest pixel."""
    white = np.array(Image.open(png).convert("L")) >= 128
    labels, n = ndimage.label(white)  # 4-connected
    edge = set(np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]])))
    sizes = ndimage.sum(white, labels, range(1, n + 1))
    inner = [i for i in range(1, n + 1) if i not in edge and sizes[i - 1] >= least]
    depth = ndimage.distance_transform_edt(white)
    deepest = ndimage.maximum_position(depth, labels, inner)
    return [(i, x, y) for i, (y, x) in zip(inner, deepest)]


def read_generate(path):
    lines, cur = [], None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            t = raw.strip()
            if not t:
                continue
            if t.upper() == "END":
                if cur is not None:
                    lines.append(cur)
                    cur = None
                continue
            parts = t.replace(",", " ").split()
            if cur is None:
                cur = []
            elif len(parts) == 2:
                cur.append((float(parts[0]), float(parts[1])))
    return lines


def match(name, cells, faces, failures, exact_count=True):
    # Every cell in exactly one face, no face holding two cells; and as many
    # faces as cells where every white region counts.
    owner = {}
    for i, x, y in cells:
        holding = [k for k, f in enumerate(faces) if f.contains(Point(x, y))]
        if len(holding) != 1:
            failures.append("%s: white region %d (pixel %d,%d) lies in %d faces" % (name, i, x, y, len(holding)))
        elif holding[0] in owner:
            failures.append("%s: regions %d and %d share one face" % (name, owner[holding[0]], i))
        else:
            owner[holding[0]] = i
    if exact_count and len(faces) != len(cells):
        failures.append("%s: %d faces for %d white regions" % (name, len(faces), len(cells)))


def faces(folder, names):
    failures = []
    for name in names:
        base = os.path.join(folder, name)
        lines = [l for l in read_generate(base + ".gen") if len(l) >= 2]
        seen = set()
        for l in lines:
            key = tuple(l) if l[0] <= l[-1] else tuple(reversed(l))
            if key in seen:
                failures.append("%s: a line repeats another: %s" % (name, l))
            seen.add(key)
        found = list(polygonize(unary_union([LineString(l) for l in lines])))
        cells = regions(base + ".png")
        match(name, cells, found, failures)
        print("%s: %d regions, %d faces, %d lines" % (name, len(cells), len(found), len(lines)))
    report(failures)


def polygons(folder, names):
    from osgeo import ogr
    failures = []
    cell = 4  # pixels: a region smaller than the 2 x 2 the gap closes is a pinhole
    for name in names:
        base = os.path.join(folder, name)
        cells = regions(base + ".png", cell)
        every = regions(base + ".png")
        bottom = Image.open(base + ".png").size[1] - 1  # DXF page space: y up from the extent's bottom row
        for ext in (".shp", ".dxf"):
            src = ogr.Open(base + ext)
            if src is None:
                failures.append("%s%s: OGR cannot open it" % (name, ext))
                continue
            rings = []
            for feature in src.GetLayer(0):
                g = feature.GetGeometryRef()
                if g is None:
                    continue
                g = g.Clone()
                g.FlattenTo2D()
                kind = g.GetGeometryName()
                if kind == "POLYGON":
                    coords = g.GetGeometryRef(0).GetPoints()
                elif kind in ("LINESTRING", "LINEARRING"):
                    coords = g.GetPoints()
                else:
                    failures.append("%s%s: a %s where polygons were written" % (name, ext, kind))
                    continue
                coords = [(x, bottom - y) if ext == ".dxf" else (x, y) for x, y in coords]
                if len(coords) < 4 or coords[0] != coords[-1]:
                    failures.append("%s%s: a ring that is not closed (%d vertices)" % (name, ext, len(coords)))
                    continue
                ring = Polygon(coords)
                if not ring.is_valid:
                    failures.append("%s%s: a ring that is not valid: %s" % (name, ext, ring.wkt[:200]))
                elif ring.area >= cell and not any(ring.contains(Point(x, y)) for _, x, y in every):
                    failures.append("%s%s: a ring of %g pixels round no white: %s" %
                                    (name, ext, ring.area, ring.wkt[:200]))
                rings.append(ring)
            match(name + ext, cells, rings, failures, exact_count=False)
            print("%s%s: %d regions, %d polygons" % (name, ext, len(cells), len(rings)))
    report(failures)


def report(failures):
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    {"make": lambda: make(sys.argv[2]),
     "faces": lambda: faces(sys.argv[2], sys.argv[3:]),
     "polygons": lambda: polygons(sys.argv[2], sys.argv[3:])}[sys.argv[1]]()
