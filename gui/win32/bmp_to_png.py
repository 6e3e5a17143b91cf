#!/usr/bin/env python3
"""Converts the 24-bit BMP screenshots the Win32 window tests save into PNG files (standard
library only): bmp_to_png.py FOLDER converts every FOLDER/*.bmp to FOLDER/*.png."""
import pathlib
import struct
import sys
import zlib


def bmp_to_png(source, target):
    data = source.read_bytes()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    bits = struct.unpack_from('<H', data, 28)[0]
    if bits != 24:
        raise ValueError(f'{source}: {bits}-bit BMP, expected 24')
    stride = (width * 3 + 3) & ~3
    bottom_up = height > 0
    height = abs(height)
    rows = []
    for y in range(height):
        line = (height - 1 - y) if bottom_up else y
        start = offset + line * stride
        bgr = data[start:start + width * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(b'\x00' + bytes(rgb))

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9))
    png += chunk(b'IEND', b'')
    target.write_bytes(png)


if __name__ == '__main__':
    for bmp in sorted(pathlib.Path(sys.argv[1]).glob('*.bmp')):
        bmp_to_png(bmp, bmp.with_suffix('.png'))
        print(bmp.with_suffix('.png'))
