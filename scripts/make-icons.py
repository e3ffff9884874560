#!/usr/bin/env python3
"""Renders the application icon from packaging/icons/hestal.svg.

Writes packaging/icons/hestal-<N>.png for every size below and packaging/icons/hestal.ico (the
sizes up to 256, each stored as PNG, which Windows reads since Vista). The results are committed;
the build only reads them, so this runs only after the SVG changed.

Needs rsvg-convert (Debian package librsvg2-bin).
"""
import shutil
import struct
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ICONS = ROOT / "packaging" / "icons"
SOURCE = ICONS / "hestal.svg"
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
# An ICO directory entry stores width and height in one byte each (0 meaning 256).
ICO_SIZES = tuple(s for s in PNG_SIZES if s <= 256)


def render(size: int) -> Path:
    out = ICONS / f"hestal-{size}.png"
    subprocess.run(
        ["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png",
         "--output", str(out), str(SOURCE)],
        check=True,
    )
    return out


def png_size(data: bytes) -> tuple[int, int]:
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    return struct.unpack(">II", data[16:24])


def ico(images: list[bytes]) -> bytes:
    """ICONDIR, one ICONDIRENTRY per image, then the PNG files one after the other."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for data in images:
        width, height = png_size(data)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main() -> int:
    if shutil.which("rsvg-convert") is None:
        print("make-icons: rsvg-convert is missing (apt-get install librsvg2-bin)", file=sys.stderr)
        return 1
    pngs = {size: render(size) for size in PNG_SIZES}
    (ICONS / "hestal.ico").write_bytes(ico([pngs[s].read_bytes() for s in ICO_SIZES]))
    for size in PNG_SIZES:
        print(pngs[size].relative_to(ROOT))
    print((ICONS / "hestal.ico").relative_to(ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
