#!/usr/bin/python3
"""Writes a GeoPackage of building footprints in longitude and latitude (EPSG:4326)
around Oslo, one per lot of a square grid 60 m apart: seven in ten rectangles, two in
ten L-shapes, one in ten a block with a courtyard (a polygon with a hole); each with a
"height" attribute. Exteriors run counter-clockwise, as GeoJSON writes them, so the
importer reverses every one. 1,000,000 footprints cover about 60 km by 60 km.

Usage: footprints_gpkg.py FOOTPRINTS OUT.gpkg [SEED]
"""
import math, random, sys

from osgeo import ogr, osr

CELL = 60.0  # metres between neighbouring lots
WEST, SOUTH = 10.4, 59.7
METRES_PER_DEGREE_LAT = 111_000.0
METRES_PER_DEGREE_LON = METRES_PER_DEGREE_LAT * math.cos(math.radians(60.0))


def rectangle(g, x, y):
    w, h = g.uniform(8, 40), g.uniform(8, 40)
    return [[(x, y), (x + w, y), (x + w, y + h), (x, y + h)]]


def l_shape(g, x, y):
    w, h = g.uniform(15, 45), g.uniform(15, 45)
    a, b = g.uniform(0.3, 0.7) * w, g.uniform(0.3, 0.7) * h
    return [[(x, y), (x + w, y), (x + w, y + b), (x + a, y + b), (x + a, y + h), (x, y + h)]]


def courtyard(g, x, y):
    w, h = g.uniform(30, 50), g.uniform(30, 50)
    m = g.uniform(6, 10)
    outer = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    hole = [(x + m, y + m), (x + m, y + h - m), (x + w - m, y + h - m), (x + w - m, y + m)]
    return [outer, hole]


def to_degrees(ring):
    return [(WEST + px / METRES_PER_DEGREE_LON, SOUTH + py / METRES_PER_DEGREE_LAT)
            for px, py in ring]


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    g = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    side = math.ceil(math.sqrt(count))
    driver = ogr.GetDriverByName("GPKG")
    source = driver.CreateDataSource(path)
    crs = osr.SpatialReference()
    crs.ImportFromEPSG(4326)
    layer = source.CreateLayer("buildings", crs, ogr.wkbPolygon)
    layer.CreateField(ogr.FieldDefn("height", ogr.OFTReal))
    definition = layer.GetLayerDefn()
    layer.StartTransaction()
    for k in range(count):
        x, y = (k % side) * CELL, (k // side) * CELL
        pick = g.random()
        shape = rectangle if pick < 0.7 else l_shape if pick < 0.9 else courtyard
        polygon = ogr.Geometry(ogr.wkbPolygon)
        for ring_points in shape(g, x, y):
            ring = ogr.Geometry(ogr.wkbLinearRing)
            for lon, lat in to_degrees(ring_points + ring_points[:1]):
                ring.AddPoint_2D(lon, lat)
            polygon.AddGeometry(ring)
        feature = ogr.Feature(definition)
        feature.SetField("height", round(g.uniform(4, 40), 1))
        feature.SetGeometry(polygon)
        layer.CreateFeature(feature)
        if k % 100_000 == 99_999:
            layer.CommitTransaction()
            layer.StartTransaction()
    layer.CommitTransaction()
    source = None


if __name__ == "__main__":
    main()
