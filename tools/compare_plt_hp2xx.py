#!/usr/bin/env python3
"""Compares the extent of every PLT file that lasmira-cli imports with the
extent hp2xx draws of the same file.

hp2xx draws label text (LB, WD, BL) with its own stroke font; lasmira does not
import text. So each file is first copied with its labels removed (a label
runs to its terminator, ETX or the one set by DT, or to its line end when the
terminator is missing), and hp2xx reads that copy:

    hp2xx -m hpgl -N -t -f OUT -l LOG COPY

-N keeps the page size (PS) from replacing the drawing's extent, -t keeps
plotter units. The union of the "Coordinate range" lines of the log (one per
page) divided by 40 is the reference extent in millimetres.

usage: compare_plt_hp2xx.py LASMIRA_CLI [FILES...]   (default: the fixtures)
Exit status 0 when every file agrees within the tolerance, 1 otherwise,
77 when hp2xx is not installed.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOLERANCE_MM = 0.05

# Files where hp2xx is not the reference, with the reference used instead.
KNOWN = {
    # hp2xx draws AA and CI with the chord angles the file asks for (20, 30,
    # 10 degrees), so its arcs cut inside the circles. The true extent: SC
    # 0..500 on the default P1/P2 (33600 x 47520 units) makes the top of the
    # arc AA200,300,180 from (400,300) user y = 500, that is 1188 mm.
    "hp2xx-arcs.plt": ((0.0, 0.0, 672.0, 1188.0), "hp2xx follows the file's chord angles"),
    # A UTF-8 mangled copy of an encoded-polyline file: hp2xx reports broken
    # PE data and draws garbage; there is no reference, only "no crash".
    "jem-test-Model.plt": (None, "damaged file, hp2xx cannot read it either"),
}
FIXTURES = os.path.join(os.path.dirname(__file__), "..", "..", "shared", "fixtures", "plt")


def strip_labels(data: bytes) -> bytes:
    """The file without its label commands (LB, WD, BL and their text)."""
    out = bytearray()
    term = 0x03
    i, n = 0, len(data)
    alpha = lambda b: (65 <= b <= 90) or (97 <= b <= 122)
    while i < n:
        if i + 1 < n and alpha(data[i]) and alpha(data[i + 1]):
            name = data[i:i + 2].upper()
            if name in (b"LB", b"WD", b"BL"):
                j = data.find(bytes([term]), i + 2)
                if j < 0:  # no terminator: the label ends with its line
                    m = re.compile(rb"[\r\n]").search(data, i + 2)
                    j = m.start() - 1 if m else n - 1
                i = j + 1
                continue
            if name == b"DT":
                nxt = data[i + 2:i + 3]
                term = 0x03 if nxt in (b";", b"") else nxt[0]
            elif name in (b"IN", b"DF"):
                term = 0x03
            out += data[i:i + 2]
            i += 2
            if name == b"PE":  # encoded data runs to ';' and holds letters
                j = data.find(b";", i)
                j = n if j < 0 else j
                out += data[i:j]
                i = j
                continue
            # The parameters, up to the next letter (PE data included).
            while i < n and not alpha(data[i]):
                out.append(data[i])
                i += 1
            continue
        out.append(data[i])
        i += 1
    return bytes(out)


def hp2xx_extent(path: str, work: str):
    copy = os.path.join(work, "copy.plt")
    with open(path, "rb") as f:
        data = strip_labels(f.read())
    with open(copy, "wb") as f:
        f.write(data)
    log = os.path.join(work, "log.txt")
    subprocess.run(["hp2xx", "-m", "hpgl", "-N", "-t", "-f", os.path.join(work, "out.hpgl"),
                    "-l", log, copy], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    with open(log, "rb") as f:
        text = f.read().decode("latin-1")
    box = None
    num = r"(-?[0-9.eE+-]+)"
    for m in re.finditer(r"Coordinate range: \(" + num + ", " + num + r"\) \.\.\. \(" + num + ", "
                         + num + r"\)", text):
        x0, y0, x1, y1 = (float(v) for v in m.groups())
        if x0 > x1 or y0 > y1:
            continue  # an empty page
        box = (x0, y0, x1, y1) if box is None else (
            min(box[0], x0), min(box[1], y0), max(box[2], x1), max(box[3], y1))
    return None if box is None else tuple(v / 40.0 for v in box)


def lasmira_extent(cli: str, path: str):
    out = subprocess.run([cli, "info", path, "--json"], capture_output=True, check=True,
                         timeout=120).stdout
    e = json.loads(out)["extent"]
    return None if e is None else (e["minX"], e["minY"], e["maxX"], e["maxY"])


def main() -> int:
    if shutil.which("hp2xx") is None:
        print("hp2xx is not installed; skipped")
        return 77
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cli = sys.argv[1]
    files = sys.argv[2:] or sorted(glob.glob(os.path.join(FIXTURES, "*.plt")))
    worst = 0.0
    failed = []
    with tempfile.TemporaryDirectory() as work:
        for path in files:
            name = os.path.basename(path)
            got = lasmira_extent(cli, path)
            if name in KNOWN:
                ref, why = KNOWN[name]
                if ref is None:
                    print(f"{name:32} skipped  ({why}); lasmira {got}")
                    continue
                print(f"{name:32} note: reference computed by hand ({why})")
            else:
                ref = hp2xx_extent(path, work)
            if ref is None or got is None:
                print(f"{name:32} hp2xx {ref}  lasmira {got}")
                if (ref is None) != (got is None):
                    failed.append(name)
                continue
            diff = max(abs(a - b) for a, b in zip(ref, got))
            worst = max(worst, diff)
            mark = "ok" if diff <= TOLERANCE_MM else "DIFFERS"
            if diff > TOLERANCE_MM:
                failed.append(name)
            fmt = lambda b: "(%.3f, %.3f)-(%.3f, %.3f)" % b
            print(f"{name:32} {mark:8} max diff {diff:9.4f} mm  hp2xx {fmt(ref)}  lasmira {fmt(got)}")
    print(f"{len(files)} files, {len(failed)} differ: {' '.join(failed)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
