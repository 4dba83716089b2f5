#!/usr/bin/python3
"""Hand-made SVG drawings and their DXF twins written with ezdxf, for the SVG
import test: the same geometry in millimetres, the SVG with its own units,
viewBox and transforms (Y down from the page's top edge), the DXF with Y up
from the page's lower edge, as our SVG import places it.

Usage: /usr/bin/python3 tools/svg_dxf_twins.py OUTDIR
Writes NAME.svg and NAME.dxf per drawing. Exit status 77 without ezdxf.
"""
import math
import os
import sys

try:
    import ezdxf
    from ezdxf import units
except ImportError:
    sys.exit(77)

HEAD = '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" {}>{}</svg>\n'


def new_doc():
    doc = ezdxf.new("R2010")
    doc.units = units.MM
    return doc, doc.modelspace()


def twins():
    # 1. Millimetre page: a rectangle, a circle, a line; page 100 x 50 mm.
    doc, msp = new_doc()
    h = 50.0
    msp.add_lwpolyline([(2, h - 3), (12, h - 3), (12, h - 8), (2, h - 8)], close=True)
    msp.add_circle((30, h - 20), 4)
    msp.add_line((50, h - 40), (90, h - 45))
    yield ("units_mm",
           HEAD.format('width="100mm" height="50mm" viewBox="0 0 100 50"',
                       '<rect x="2" y="3" width="10" height="5" stroke="red" fill="none"/>'
                       '<circle cx="30" cy="20" r="4" stroke="red" fill="none"/>'
                       '<line x1="50" y1="40" x2="90" y2="45" stroke="blue"/>'),
           doc)

    # 2. Inches with a viewBox of 100 user units per inch: an ellipse and a
    #    polygon. Page 4 x 2 in = 101.6 x 50.8 mm; 0.254 mm per user unit.
    doc, msp = new_doc()
    s, h = 0.254, 50.8
    msp.add_ellipse((200 * s, h - 100 * s), major_axis=(50 * s, 0), ratio=0.4)
    msp.add_lwpolyline([(x * s, h - y * s) for x, y in [(300, 20), (380, 60), (320, 150)]],
                       close=True)
    yield ("units_in",
           HEAD.format('width="4in" height="2in" viewBox="0 0 400 200"',
                       '<ellipse cx="200" cy="100" rx="50" ry="20" stroke="red" fill="none"/>'
                       '<polygon points="300,20 380,60 320,150" stroke="red" fill="none"/>'),
           doc)

    # 3. Nested transforms (translate, rotate, scale) on a rectangle and a
    #    circle in px (96 per inch) without a viewBox: page 400 x 300 px.
    doc, msp = new_doc()
    px = 25.4 / 96
    h = 300 * px

    def place(x, y):
        # translate(100,80) rotate(30) scale(2): the inner drawing's point.
        a = math.radians(30)
        x, y = 2 * x, 2 * y
        x, y = x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)
        x, y = x + 100, y + 80
        return (x * px, h - y * px)

    msp.add_lwpolyline([place(0, 0), place(40, 0), place(40, 20), place(0, 20)], close=True)
    cx, cy = place(60, 10)
    msp.add_circle((cx, cy), 2 * 8 * px)
    yield ("nested_px",
           HEAD.format('width="400" height="300"',
                       '<g transform="translate(100,80)"><g transform="rotate(30)">'
                       '<g transform="scale(2)">'
                       '<rect width="40" height="20" stroke="red" fill="none"/>'
                       '<circle cx="60" cy="10" r="8" stroke="red" fill="none"/>'
                       '</g></g></g>'),
           doc)

    # 4. A path of lines and one cubic whose extremes are its end points, in
    #    cm (viewBox 10 user units per cm): page 20 x 10 cm.
    doc, msp = new_doc()
    s, h = 1.0, 100.0
    msp.add_line((10 * s, h - 90 * s), (10 * s, h - 10 * s))
    msp.add_line((10 * s, h - 10 * s), (40 * s, h - 10 * s))
    sp = msp.add_spline(dxfattribs={"degree": 3})
    sp.control_points = [(x * s, h - y * s, 0) for x, y in [(40, 10), (60, 10), (80, 40), (90, 80)]]
    sp.knots = [0, 0, 0, 0, 1, 1, 1, 1]
    yield ("path_cm",
           HEAD.format('width="20cm" height="10cm" viewBox="0 0 200 100"',
                       '<path d="M10 90 L10 10 L40 10 C60 10 80 40 90 80" '
                       'stroke="red" fill="none"/>'),
           doc)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: svg_dxf_twins.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, svg, doc in twins():
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(svg)
        doc.saveas(os.path.join(out, name + ".dxf"))
        print(name)


if __name__ == "__main__":
    main()
