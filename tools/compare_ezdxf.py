#!/usr/bin/python3
"""What the reference reader ezdxf makes of DXF files, for comparison with
our importer.

For every file: the entities that can be cut (LINE, ARC, CIRCLE, ELLIPSE,
LWPOLYLINE, POLYLINE, SPLINE), counted by type after expanding block
references (INSERT, with MINSERT grids), and their extents in millimetres
($INSUNITS as our importer reads it: absent or unitless = mm). One line per
file, tab-separated:

    name    TYPE=count,TYPE=count    min_x min_y max_x max_y

("-" for a file without such entities, "ERROR <reason>" when ezdxf cannot
read it). Run it with Debian's python3-ezdxf: /usr/bin/python3 tools/compare_ezdxf.py FILE...
Exit status 77 when ezdxf is not installed, so a test can skip.
"""
import math
import sys

try:
    import ezdxf
    from ezdxf import recover
except ImportError:
    sys.exit(77)

TAKEN = ("LINE", "ARC", "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE")
MM_PER_UNIT = {
    0: 1.0, 1: 25.4, 2: 304.8, 3: 1609344.0, 4: 1.0, 5: 10.0, 6: 1000.0, 7: 1e6,
    8: 25.4e-6, 9: 0.0254, 10: 914.4, 11: 1e-7, 12: 1e-6, 13: 1e-3, 14: 100.0,
    15: 1e4, 16: 1e5, 17: 1e12, 18: 1.495978707e14, 19: 9.4607304725808e18,
    20: 3.0856775814913673e19,
}
MAX_DEPTH = 16


def load(name):
    try:
        return ezdxf.readfile(name)
    except Exception:  # damaged files: let ezdxf repair what it can
        doc, _auditor = recover.readfile(name)
        return doc


def mm_per_unit(doc, raw):
    # ezdxf invents $INSUNITS for files without a header; only trust it when
    # the file itself names the variable.
    if b"$INSUNITS" not in raw:
        return 1.0
    return MM_PER_UNIT.get(doc.header.get("$INSUNITS", 0), 1.0)


def expand(entities, hidden, depth=0, block_layer=None):
    """The entities that are cut: block references expanded (entities on layer
    "0" inside a block take the reference's layer), none on a layer that is
    off or frozen."""
    for e in entities:
        layer = e.dxf.get("layer", "0")
        if block_layer is not None and layer == "0":
            layer = block_layer
        if layer.lower() in hidden:
            continue
        kind = e.dxftype()
        if kind == "INSERT":
            if depth >= MAX_DEPTH:
                continue
            grid = list(e.multi_insert()) if e.mcount > 1 else [e]
            for ins in grid:
                try:
                    subs = list(ins.virtual_entities())
                except Exception:
                    continue
                yield from expand(subs, hidden, depth + 1, layer)
        elif kind in TAKEN:
            if kind == "POLYLINE" and (e.is_polygon_mesh or e.is_poly_face_mesh):
                continue
            if kind in ("LWPOLYLINE", "POLYLINE") and len(e) < 2:
                continue
            yield e


def points(e, sagitta):
    """Points on the entity's curve, at most `sagitta` apart from it."""
    kind = e.dxftype()
    if kind == "LINE":
        return [e.dxf.start, e.dxf.end]
    if kind in ("ARC", "CIRCLE", "ELLIPSE", "SPLINE"):
        return list(e.flattening(sagitta))  # world coordinates
    # Polylines: their straight and bulged segments as LINE and ARC entities.
    result = []
    for sub in e.virtual_entities():
        result.extend(points(sub, sagitta))
    return result


def describe(name):
    with open(name, "rb") as f:
        raw = f.read()
    doc = load(name)
    scale = mm_per_unit(doc, raw)
    counts = {}
    box = [math.inf, math.inf, -math.inf, -math.inf]
    hidden = {l.dxf.name.lower() for l in doc.layers if l.is_off() or l.is_frozen()}
    for e in expand(doc.modelspace(), hidden):
        kind = e.dxftype()
        try:
            pts = points(e, 0.0005 / scale)
        except Exception:
            continue
        if not pts:
            continue
        counts[kind] = counts.get(kind, 0) + 1
        for v in pts:
            box[0] = min(box[0], v.x * scale)
            box[1] = min(box[1], v.y * scale)
            box[2] = max(box[2], v.x * scale)
            box[3] = max(box[3], v.y * scale)
    if not counts:
        return "-\t-"
    kinds = ",".join(f"{k}={counts[k]}" for k in TAKEN if k in counts)
    return kinds + "\t" + " ".join(f"{v:.6f}" for v in box)


def main(names):
    for name in names:
        try:
            line = describe(name)
        except Exception as exc:  # report and go on with the next file
            line = "ERROR " + type(exc).__name__
        print(name.rsplit("/", 1)[-1] + "\t" + line, flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
