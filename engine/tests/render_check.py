#!/usr/bin/python3
"""Renders what the engine should have drawn, from the DICOM files with pydicom and numpy,
and compares it with the engine's surface pixels. Usage: render_check.py <view.json>
The view names the surface dump (raw 0xAARRGGBB little-endian words), its size, the matrix
and its cells (file, frame), zoom (null: fit), pan, window (null: the file's first window or
the full range), inverse, flips, and a palette file (768 bytes) when the palette is on.
Compressed files are decoded by dcmdjpeg or dcmdrle first. Windows of VOI LUT Function
SIGMOID and LINEAR_EXACT and segmented palette tables are pydicom's (apply_windowing,
apply_color_lut). Exit 0 when every channel of every pixel is within 1 grey level (or the view's
tolerance); prints the largest difference. The image's own overlay planes are
drawn in white over the picture (also a plane kept in unused bits of the samples); padding pixels are black."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import pydicom
import pydicom.pixel_data_handlers.util


def load(path):
    ds = pydicom.dcmread(path)
    ts = str(ds.file_meta.TransferSyntaxUID)
    if ts.startswith("1.2.840.10008.1.2.4.") or ts == "1.2.840.10008.1.2.5":
        tool = "dcmdrle" if ts == "1.2.840.10008.1.2.5" else "dcmdjpeg"
        out = tempfile.NamedTemporaryFile(suffix=".dcm", delete=False).name
        subprocess.run([tool, path, out], check=True)
        ds = pydicom.dcmread(out)
        os.unlink(out)
    return ds


def frame_value(ds, frame, macro, keyword):
    """An attribute of a frame: from the frame's Per-frame Functional Groups item, else the
    Shared Functional Groups item, else the top level (None when nowhere)."""
    levels = []
    per_frame = ds.get("PerFrameFunctionalGroupsSequence")
    if per_frame is not None and frame < len(per_frame):
        levels.append(per_frame[frame])
    shared = ds.get("SharedFunctionalGroupsSequence")
    if shared:
        levels.append(shared[0])
    for level in levels:
        seq = level.get(macro)
        if seq and keyword in seq[0]:
            return seq[0].get(keyword)
    return ds.get(keyword)


def pixel_aspect(ds, frame):
    """A pixel's height over its width: row over column spacing, else Pixel Aspect Ratio."""
    spacing = frame_value(ds, frame, "PixelMeasuresSequence", "PixelSpacing")
    if spacing is not None and len(spacing) == 2 and float(spacing[0]) > 0 and float(spacing[1]) > 0:
        return float(spacing[0]) / float(spacing[1])
    ratio = ds.get("PixelAspectRatio")
    if ratio is not None and len(ratio) == 2 and int(ratio[0]) > 0 and int(ratio[1]) > 0:
        return int(ratio[0]) / int(ratio[1])
    return 1.0


def first(v):
    return float(v[0] if isinstance(v, pydicom.multival.MultiValue) else v)


def linear(x, c, w):
    if w <= 1:
        return np.where(x <= c - 0.5, 0.0, 255.0)
    y = ((x - (c - 0.5)) / (w - 1) + 0.5) * 255.0
    y = np.where(x <= c - 0.5 - (w - 1) / 2, 0.0, y)
    return np.where(x > c - 0.5 + (w - 1) / 2, 255.0, y)


def pydicom_window(x, c, w, function):
    """pydicom's window of the VOI LUT Function over modality values, output 0 to 255."""
    voi = pydicom.dataset.Dataset()
    voi.PhotometricInterpretation = "MONOCHROME2"
    voi.BitsStored = 8
    voi.PixelRepresentation = 0
    voi.WindowCenter, voi.WindowWidth, voi.VOILUTFunction = c, w, function
    return pydicom.pixel_data_handlers.util.apply_windowing(x.astype(np.float64), voi)


def to8(y):
    return np.clip(np.floor(y + 0.5), 0, 255).astype(np.int64)


def image_colours(ds, frame, view):
    """The image as an (rows, cols, 3) array of 0..255 values, before geometry."""
    arr = ds.pixel_array
    frames = int(getattr(ds, "NumberOfFrames", 1) or 1)
    if frames > 1:
        arr = arr[frame]
    pi = ds.PhotometricInterpretation
    if ds.SamplesPerPixel == 3:
        rgb = arr.astype(np.int64)
        if ds.BitsAllocated > 8:
            # Samples of more than 8 bits are shown scaled to 8: the largest stored value is 255.
            rgb = to8(rgb * 255.0 / ((1 << ds.BitsStored) - 1))
        if pi.startswith("YBR"):
            rgb = pydicom.pixel_data_handlers.convert_color_space(arr, pi, "RGB").astype(np.int64)
        if view.get("inverse"):
            rgb = 255 - rgb
        return rgb
    stored = arr.astype(np.int64)
    if ds.PixelRepresentation == 0 and ds.HighBit == ds.BitsStored - 1:
        stored &= (1 << ds.BitsStored) - 1  # bits above the stored ones may hold an overlay
    if pi == "PALETTE COLOR" and "SegmentedRedPaletteColorLookupTableData" in ds:
        # pydicom expands the segmented tables.
        bits = ds.RedPaletteColorLookupTableDescriptor[2]
        rgb = pydicom.pixel_data_handlers.util.apply_color_lut(stored, ds).astype(np.int64)
        rgb = rgb >> (bits - 8) if bits > 8 else rgb
        return 255 - rgb if view.get("inverse") else rgb
    if pi == "PALETTE COLOR":
        out = []
        for c in ("Red", "Green", "Blue"):
            d = getattr(ds, c + "PaletteColorLookupTableDescriptor")
            t = np.frombuffer(getattr(ds, c + "PaletteColorLookupTableData"), dtype="<u2").astype(np.int64)
            idx = np.clip(stored - d[1], 0, len(t) - 1)
            v = t[idx]
            out.append(v >> (d[2] - 8) if d[2] > 8 else v)
        rgb = np.stack(out, axis=-1)
        return 255 - rgb if view.get("inverse") else rgb
    slope = float(frame_value(ds, frame, "PixelValueTransformationSequence", "RescaleSlope") or 1)
    intercept = float(frame_value(ds, frame, "PixelValueTransformationSequence", "RescaleIntercept") or 0)
    x = stored * slope + intercept
    pad = padding(ds, stored)
    wc = frame_value(ds, frame, "FrameVOILUTSequence", "WindowCenter")
    ww = frame_value(ds, frame, "FrameVOILUTSequence", "WindowWidth")
    if view.get("window"):
        c, w = view["window"]
    elif wc is not None and ww is not None:
        c, w = first(wc), first(ww)
    else:
        native = x[~pad] if (~pad).any() else x
        lo, hi = float(native.min()), float(native.max())
        w = hi - lo + 1
        c = (lo + hi) / 2 + 0.5
    function = frame_value(ds, frame, "FrameVOILUTSequence", "VOILUTFunction")
    if function in ("SIGMOID", "LINEAR_EXACT") and (view.get("window") or wc is not None):
        g = to8(pydicom_window(x, c, w, function))
    else:
        g = to8(linear(x, c, w))
    # A Presentation LUT Shape makes the VOI's output P-values (INVERSE inverted, IDENTITY not),
    # whatever the photometric interpretation: MONOCHROME1 and INVERSE name one inversion.
    shape = ds.get("PresentationLUTShape")
    inverted = shape == "INVERSE" if shape in ("INVERSE", "IDENTITY") else pi == "MONOCHROME1"
    if inverted != bool(view.get("inverse")):
        g = 255 - g
    g[pad] = 0
    if view.get("palette"):
        pal = np.frombuffer(open(view["palette"], "rb").read(), dtype=np.uint8).reshape(3, 256).astype(np.int64)
        return np.stack([pal[0][g], pal[1][g], pal[2][g]], axis=-1)
    return np.stack([g, g, g], axis=-1)


def padding(ds, stored):
    """The pixels of a grey image that are padding: the stored values equal to Pixel Padding
    Value or, with Pixel Padding Range Limit, from one to the other (both included). They are
    left out of the grey pipeline: drawn black (the lowest P-value, whatever the polarity) and
    out of the full range."""
    none = np.zeros(stored.shape, dtype=bool)
    if ds.PhotometricInterpretation not in ("MONOCHROME1", "MONOCHROME2") or "PixelPaddingValue" not in ds:
        return none
    value = int(ds.PixelPaddingValue)
    limit = int(ds.get("PixelPaddingRangeLimit", value))
    return (stored >= min(value, limit)) & (stored <= max(value, limit))


def overlays(ds, frame, rgb):
    """The image's own graphic overlay planes (60xx, one bit, type G) of the frame drawn in
    white: a plane of several frames (or with an Image Frame Origin) gives the frame's own bits;
    a plane whose Overlay Data holds fewer than rows x columns bits for its frame is left out.
    Overlay Origin is the 1-based (row, column) of the plane's first bit."""
    rows, cols = rgb.shape[:2]
    for group in range(0x6000, 0x6020, 2):
        if (group, 0x3000) not in ds:
            sample_plane(ds, frame, group, rgb)
            continue
        if str(ds[group, 0x0040].value if (group, 0x0040) in ds else "G").startswith("R"):
            continue
        if int(ds[group, 0x0100].value if (group, 0x0100) in ds else 1) != 1:
            continue
        orows, ocols = int(ds[group, 0x0010].value), int(ds[group, 0x0011].value)
        own = 0
        nframes = int(ds[group, 0x0015].value) if (group, 0x0015) in ds else 1
        if nframes > 1 or (group, 0x0051) in ds:
            own = frame + 1 - int(ds[group, 0x0051].value if (group, 0x0051) in ds else 1)
            if not 0 <= own < nframes:
                continue
        bits = np.unpackbits(np.frombuffer(ds[group, 0x3000].value, np.uint8), bitorder="little")
        n = orows * ocols
        if len(bits) < (own + 1) * n:
            continue
        plane = bits[own * n:(own + 1) * n].reshape(orows, ocols)
        orow, ocol = [int(v) for v in ds[group, 0x0050].value] if (group, 0x0050) in ds else [1, 1]
        for pr, pc in zip(*np.nonzero(plane)):
            r, c = pr + orow - 1, pc + ocol - 1
            if 0 <= r < rows and 0 <= c < cols:
                rgb[r, c] = 255
    return rgb


def sample_plane(ds, frame, group, rgb):
    """The retired overlay kept in a bit of the samples (Overlay Bits Allocated above 1, no
    Overlay Data): drawn in white where that bit is set, when the bit is no stored bit."""
    if (group, 0x0010) not in ds or int(ds[group, 0x0100].value if (group, 0x0100) in ds else 1) <= 1:
        return
    bit = int(ds[group, 0x0102].value)
    low = ds.HighBit + 1 - ds.BitsStored
    if low <= bit <= ds.HighBit or bit >= ds.BitsAllocated or ds.BitsAllocated != 16:
        return
    rows, cols = rgb.shape[:2]
    words = np.frombuffer(ds.PixelData, "<u2")[frame * rows * cols:(frame + 1) * rows * cols].reshape(rows, cols)
    orows, ocols = int(ds[group, 0x0010].value), int(ds[group, 0x0011].value)
    orow, ocol = [int(v) for v in ds[group, 0x0050].value] if (group, 0x0050) in ds else [1, 1]
    for pr in range(orows):
        for pc in range(ocols):
            r, c = pr + orow - 1, pc + ocol - 1
            if 0 <= r < rows and 0 <= c < cols and (int(words[r, c]) >> bit) & 1:
                rgb[r, c] = 255


def draw_cell(out, left, top, cw, ch, rgb, view, aspect=1.0):
    rows, cols = rgb.shape[:2]
    zoom = view.get("zoom") or min(cw / cols, ch / (rows * aspect))
    panx, pany = view.get("pan", [0, 0])
    dy, dx = np.mgrid[0:ch, 0:cw].astype(np.float64)
    x = dx + 0.5 - (cw / 2.0 + panx)
    y = dy + 0.5 - (ch / 2.0 + pany)
    if view.get("flipH"):
        x = -x
    if view.get("flipV"):
        y = -y
    u = x / zoom + cols / 2.0
    v = y / (zoom * aspect) + rows / 2.0
    inside = (u >= 0) & (v >= 0) & (u < cols) & (v < rows)
    ix = np.clip(u.astype(np.int64), 0, cols - 1)
    iy = np.clip(v.astype(np.int64), 0, rows - 1)
    cell = rgb[iy, ix]
    cell[~inside] = 0
    out[top:top + ch, left:left + cw] = cell


def main(view_path):
    view = json.load(open(view_path))
    W, H = view["width"], view["height"]
    mc, mr = view.get("matrix", [1, 1])
    got = np.frombuffer(open(view["surface"], "rb").read(), dtype="<u4").reshape(H, W)
    got = np.stack([(got >> 16) & 255, (got >> 8) & 255, got & 255], axis=-1).astype(np.int64)
    want = np.zeros((H, W, 3), dtype=np.int64)
    cw, ch = W // mc, H // mr
    for i, cell in enumerate(view["cells"]):
        if cell is None:
            continue
        ds = load(cell["file"])
        rgb = overlays(ds, cell.get("frame", 0), image_colours(ds, cell.get("frame", 0), view))
        draw_cell(want, (i % mc) * cw, (i // mc) * ch, cw, ch, rgb, view, pixel_aspect(ds, cell.get("frame", 0)))
    diff = np.abs(got - want)
    worst = int(diff.max())
    print("largest difference %d at %s (engine %s, expected %s)" %
          (worst, np.unravel_index(diff.argmax(), diff.shape),
           got[np.unravel_index(diff.argmax(), diff.shape)[:2]], want[np.unravel_index(diff.argmax(), diff.shape)[:2]]))
    return 0 if worst <= view.get("tolerance", 1) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
