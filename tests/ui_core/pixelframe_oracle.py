"""Reads the georeferenced exports of the half-pixel test with GDAL and OGR.

Usage: pixelframe_oracle.py DIR. DIR/expected.txt holds lines
  point COL ROW X Y   a pixel (its centre) and the map point typed for it
  vline X             a traced vertical line: every vertex at this X
  hline Y             a traced horizontal line: every vertex at this Y
and DIR the files: world.tif + world.tfw, table.tif + table.tab (rasters
without georeference of their own, placed by the file beside them), geo.tif
(a GeoTIFF), lines.dxf and lines.shp. Prints "ok NAME" per file, or
"FAIL NAME: ..." with the worst miss. The tolerance is 0.05 map units, a
twentieth of the test's one-unit pixels.
"""
import sys

from osgeo import gdal, ogr

gdal.UseExceptions()
TOLERANCE = 0.05

folder = sys.argv[1]
points, vlines, hlines = [], [], []
for row in open(folder + '/expected.txt'):
    f = row.split()
    if f and f[0] == 'point':
        points.append(tuple(map(float, f[1:5])))
    elif f and f[0] == 'vline':
        vlines.append(float(f[1]))
    elif f and f[0] == 'hline':
        hlines.append(float(f[1]))


failures = 0


def report(name, worst, detail):
    global failures
    if worst <= TOLERANCE:
        print('ok ' + name)
    else:
        failures += 1
        print('FAIL %s: %s (off by %g)' % (name, detail, worst))


# A pixel's middle is GDAL's pixel/line + 0.5: GDAL counts from the image's
# corner. The transformer takes the geotransform, or the control points
# (GCPs) where the file gives those.
for name in ('world.tif', 'table.tif', 'geo.tif'):
    try:
        ds = gdal.Open(folder + '/' + name)
    except RuntimeError as e:
        report(name, float('inf'), str(e))
        continue
    transformer = gdal.Transformer(ds, None, [])
    worst, detail = 0.0, ''
    for col, row, x, y in points:
        ok, (gx, gy, _) = transformer.TransformPoint(0, col + 0.5, row + 0.5)
        miss = max(abs(gx - x), abs(gy - y)) if ok else float('inf')
        if miss > worst:
            worst, detail = miss, 'pixel %g,%g at %.4f,%.4f, typed %g,%g' % (col, row, gx, gy, x, y)
    report(name, worst, detail)

# Every traced line is one of the expected ones, and every expected one is
# traced.
for name in ('lines.dxf', 'lines.shp'):
    ds = ogr.Open(folder + '/' + name)
    if ds is None:
        report(name, float('inf'), 'not read')
        continue
    worst, detail = 0.0, ''
    found_v, found_h = set(), set()
    for layer in ds:
        for feature in layer:
            g = feature.GetGeometryRef()
            xs = [g.GetX(i) for i in range(g.GetPointCount())]
            ys = [g.GetY(i) for i in range(g.GetPointCount())]
            if not xs:
                continue
            vertical = max(xs) - min(xs) < max(ys) - min(ys)
            targets = vlines if vertical else hlines
            values = xs if vertical else ys
            best = min(targets, key=lambda t: max(abs(v - t) for v in values))
            miss = max(abs(v - best) for v in values)
            (found_v if vertical else found_h).add(best)
            if miss > worst:
                worst, detail = miss, '%s line at %s, expected %g' % (
                    'vertical' if vertical else 'horizontal', sorted(set(round(v, 4) for v in values)), best)
    if found_v != set(vlines) or found_h != set(hlines):
        worst, detail = float('inf'), 'lines found at %s / %s' % (sorted(found_v), sorted(found_h))
    report(name, worst, detail)

sys.exit(1 if failures else 0)
