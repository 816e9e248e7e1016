"""Converts every image given with zadsplash and compares the bitmap, pixel by pixel,
with the reference model's prediction.

usage: compare.py [--zadsplash PATH] [--write-expected] IMAGE...

The converter's binary record is read back: its flags byte, width, height and the
run-length encoded rows. --write-expected stores the model's prediction beside each image
as IMAGE.idx (see reference.write_indices), or IMAGE.refused for a refused image.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

import reference

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def decode_runs(data):
    pixels, at = [], 0
    while at < len(data):
        h = data[at]
        at += 1
        n = (h & 0x7F) + 1
        if h & 0x80:
            pixels.extend(data[at:at + n])
            at += n
        else:
            pixels.extend([data[at]] * n)
            at += 1
    return pixels


def convert(tool, path, work):
    out = os.path.join(work, "out.bin")
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([tool, "convert", path, "-o", out], capture_output=True, text=True)
    if run.returncode != 0:
        return None, (run.stderr or run.stdout).strip()
    record = open(out, "rb").read()
    flags, _bits, width, height = struct.unpack_from("<BBHH", record, 0)
    return (flags, width, height, decode_runs(record[10:])), run.stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zadsplash", default=os.path.join(ROOT, "build", "test", "zadsplash"))
    parser.add_argument("--write-expected", action="store_true")
    parser.add_argument("images", nargs="+")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="compare")
    failures = 0
    for path in args.images:
        name = os.path.basename(path)
        try:
            width, height, flags, rows, notes = reference.model(path)
            expected = (flags, width, height, [v for row in rows for v in row])
            why = "; ".join(notes)
        except reference.Refused as e:
            expected, why = None, "refused: %s" % e
        got, said = convert(args.zadsplash, path, work)
        if expected is None and got is None:
            verdict = "ok (refused)"
        elif expected is None or got is None:
            verdict = "MISMATCH: model %s, converter %s" % (
                "refuses" if expected is None else "converts",
                "refuses (%s)" % said if got is None else "converts")
        elif expected[:3] != got[:3]:
            verdict = "MISMATCH: flags/size model %s converter %s" % (expected[:3], got[:3])
        elif expected[3] != got[3]:
            diff = [i for i, (a, b) in enumerate(zip(expected[3], got[3])) if a != b]
            if len(expected[3]) != len(got[3]):
                verdict = "MISMATCH: %d pixels against %d" % (len(expected[3]), len(got[3]))
            else:
                i = diff[0]
                verdict = "MISMATCH: %d of %d pixels differ, first at (%d, %d): model %d converter %d" % (
                    len(diff), len(got[3]), i % width, i // width, expected[3][i], got[3][i])
        else:
            verdict = "ok"
        if not verdict.startswith("ok"):
            failures += 1
        print("%-34s %-14s %s" % (name, verdict if verdict.startswith("ok") else "", why))
        if not verdict.startswith("ok"):
            print("    " + verdict)
        if args.write_expected:
            base = path
            for stale in (base + ".idx", base + ".refused"):
                if os.path.exists(stale):
                    os.remove(stale)
            if expected is None:
                open(base + ".refused", "w").write(why + "\n")
            else:
                reference.write_indices(base + ".idx", width, height, flags, rows)
    print("%d images, %d mismatches" % (len(args.images), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
