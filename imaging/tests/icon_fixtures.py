#!/usr/bin/python3
"""Fixtures for the icon tests, made at test time in a temporary folder.

prepare <folder>: writes one DICOM file per case and <folder>/manifest.txt with one line per
case: name file kind picture, where picture is "grey", "colour" or "frames" (what the icon
must show, see the test). A 256 × 192 picture: a left-to-right gradient, a bright (grey) or
red (colour) square at the top left, a dark (grey) or blue (colour) square at the bottom right.

luts <folder>: writes 16-bit grey images (the clean 12-bit gradient) with an inverting VOI
LUT of 16-bit entries (voi16.dcm), of 12-bit entries (voi12.dcm) and none (novoi.dcm), and
an 8-bit RGB image with an inverting VOI LUT of 8-bit entries (rgb_voi.dcm); no window.

display <folder>: writes grey and palette images and the icon's expected colours at their patch
centres (see display()).

dicomdir <folder> <files...>: copies the files into <folder>/dd as IMG1, IMG2, ... and has
dcmmkdir write <folder>/dd/DICOMDIR with icon images.
"""
import os
import shutil
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import generate_uid

ROWS, COLUMNS = 192, 256
SC = "1.2.840.10008.5.1.4.1.1.7"
EXPLICIT_LE = "1.2.840.10008.1.2.1"
IMPLICIT_LE = "1.2.840.10008.1.2"


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def grey(top, bottom_value=0, low=0):
    x = np.arange(COLUMNS, dtype=np.int64)
    picture = np.tile(low + (x * (top - low)) // (COLUMNS - 1), (ROWS, 1))
    picture[16:64, 16:64] = top
    picture[128:176, 192:240] = bottom_value
    return picture


def colour():
    g = grey(200).astype(np.uint8)
    rgb = np.stack([g, g, g], axis=-1)
    rgb[16:64, 16:64] = (255, 0, 0)
    rgb[128:176, 192:240] = (0, 0, 255)
    return rgb


def dataset(photometric, samples, bits, stored, signed, frames=None):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.MediaStorageSOPClassUID = SC
    ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
    ds.file_meta.TransferSyntaxUID = EXPLICIT_LE
    ds.file_meta.ImplementationClassUID = generate_uid()
    ds.SOPClassUID = SC
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.PatientName = "Icon^Fixture"
    ds.PatientID = "ICON1"
    ds.StudyDate = "20260101"
    ds.StudyTime = "120000"
    ds.StudyID = "1"
    ds.AccessionNumber = ""
    ds.ReferringPhysicianName = ""
    ds.PatientBirthDate = ""
    ds.PatientSex = ""
    ds.Modality = "OT"
    ds.ConversionType = "WSD"
    ds.SeriesNumber = 1
    ds.InstanceNumber = 1
    ds.PatientOrientation = ""
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = photometric
    if samples > 1:
        ds.PlanarConfiguration = 0
    if frames:
        ds.NumberOfFrames = frames
    ds.Rows = ROWS
    ds.Columns = COLUMNS
    ds.BitsAllocated = bits
    ds.BitsStored = stored
    ds.HighBit = stored - 1
    ds.PixelRepresentation = 1 if signed else 0
    return ds


def save(ds, pixels, path, syntax=EXPLICIT_LE):
    ds.PixelData = pixels
    ds.file_meta.TransferSyntaxUID = syntax
    ds.is_little_endian = True
    ds.is_implicit_VR = syntax == IMPLICIT_LE
    ds.save_as(path, write_like_original=False)


def ybr_full(rgb):
    r, g, b = [rgb[..., k].astype(np.float64) for k in range(3)]
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128
    cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128
    return np.clip(np.round(np.stack([y, cb, cr], axis=-1)), 0, 255).astype(np.uint8)


def lut_item(entries, bits, values):
    item = Dataset()
    item.add_new((0x0028, 0x3002), "US", [entries, 0, bits])
    item.add_new((0x0028, 0x3006), "OW", np.array(values, dtype=np.uint16).tobytes())
    return item


def prepare(folder):
    cases = []

    def add(name, kind, picture, ds, pixels, syntax=EXPLICIT_LE):
        path = os.path.join(folder, name + ".dcm")
        save(ds, pixels, path, syntax)
        cases.append((name, path, kind, picture))
        return path

    def derived(name, kind, picture, source, tool, *options):
        path = os.path.join(folder, name + ".dcm")
        run([tool, *options, source, path])
        cases.append((name, path, kind, picture))
        return path

    add("mono2_8", 2, "grey", dataset("MONOCHROME2", 1, 8, 8, False), grey(255).astype(np.uint8).tobytes())
    add("mono1_8", 1, "grey", dataset("MONOCHROME1", 1, 8, 8, False),
        (255 - grey(255)).astype(np.uint8).tobytes(), IMPLICIT_LE)
    # Twelve stored bits with noise in the four bits above them.
    noisy = (grey(4095) | 0xA000).astype(np.uint16)
    add("mono2_16", 2, "grey", dataset("MONOCHROME2", 1, 16, 12, False), noisy.tobytes())
    clean16 = add("mono2_16_clean", 2, "grey", dataset("MONOCHROME2", 1, 16, 12, False),
                  grey(4095).astype(np.uint16).tobytes())
    add("mono1_16", 2, "grey", dataset("MONOCHROME1", 1, 16, 16, False),
        (65535 - grey(60000)).astype(np.uint16).tobytes())
    ct = dataset("MONOCHROME2", 1, 16, 16, True)
    ct.RescaleIntercept = "0"
    ct.RescaleSlope = "1"
    ct.WindowCenter = "40"
    ct.WindowWidth = "400"
    ct_path = add("ct_signed", 2, "grey", ct, grey(2000, -1024, -1000).astype(np.int16).tobytes())
    ct2 = dataset("MONOCHROME2", 1, 16, 12, False)
    ct2.RescaleIntercept = "-1024"
    ct2.RescaleSlope = "1"
    add("ct_rescaled", 2, "grey", ct2, grey(3024, 0, 24).astype(np.uint16).tobytes())

    rgb = colour()
    rgb_path = add("rgb_planar0", 2, "colour", dataset("RGB", 3, 8, 8, False), rgb.tobytes())
    planar = dataset("RGB", 3, 8, 8, False)
    planar.PlanarConfiguration = 1
    rgb_planar_path = add("rgb_planar1", 2, "colour", planar, np.ascontiguousarray(rgb.transpose(2, 0, 1)).tobytes())
    # 16 bits allocated: the full 16 stored, and 12 stored by planes; an RLE copy (six segments).
    rgb16_path = add("rgb16", 2, "colour", dataset("RGB", 3, 16, 16, False), (rgb.astype(np.uint16) * 257).tobytes())
    planar12 = dataset("RGB", 3, 16, 12, False)
    planar12.PlanarConfiguration = 1
    add("rgb12_planar1", 2, "colour", planar12,
        np.ascontiguousarray((rgb.astype(np.uint32) * 4095 // 255).astype(np.uint16).transpose(2, 0, 1)).tobytes())
    ybr = ybr_full(rgb)
    add("ybr_full", 2, "colour", dataset("YBR_FULL", 3, 8, 8, False), ybr.tobytes())
    # 4:2:2: Y Y Cb Cr for every two pixels, the chroma of the pair averaged.
    pairs = ybr.reshape(ROWS, COLUMNS // 2, 2, 3).astype(np.int32)
    chroma = (pairs[:, :, 0, 1:] + pairs[:, :, 1, 1:] + 1) // 2
    packed = np.concatenate([pairs[:, :, 0, :1], pairs[:, :, 1, :1], chroma], axis=-1).astype(np.uint8)
    add("ybr_full_422", 2, "colour", dataset("YBR_FULL_422", 3, 8, 8, False), packed.tobytes())

    palette = dataset("PALETTE COLOR", 1, 8, 8, False)
    levels = [i * 255 // 199 for i in range(200)] + [0] * 56
    red, green, blue = list(levels), list(levels), list(levels)
    red[250], green[250], blue[250] = 255, 0, 0
    red[251], green[251], blue[251] = 0, 0, 255
    for element, table in ((0x1201, red), (0x1202, green), (0x1203, blue)):
        palette.add_new((0x0028, element), "OW", np.array([v * 257 for v in table], dtype=np.uint16).tobytes())
    for element in (0x1101, 0x1102, 0x1103):
        palette.add_new((0x0028, element), "US", [256, 0, 16])
    indexes = grey(199).astype(np.uint8)
    indexes[16:64, 16:64] = 250
    indexes[128:176, 192:240] = 251
    add("palette", 2, "colour", palette, indexes.tobytes())

    # Palette tables of 8-bit entries, packed two to a word as the standard stores them.
    packed = dataset("PALETTE COLOR", 1, 8, 8, False)
    for element, table in ((0x1201, red), (0x1202, green), (0x1203, blue)):
        packed.add_new((0x0028, element), "OW", np.array(table, dtype=np.uint8).tobytes())
    for element in (0x1101, 0x1102, 0x1103):
        packed.add_new((0x0028, element), "US", [256, 0, 8])
    add("palette_packed8", 2, "colour", packed, indexes.tobytes())

    # Sixteen-bit frames through tables of 8-bit entries (one entry per word).
    to8 = [v * 255 // 4095 for v in range(4096)]
    voi8 = dataset("MONOCHROME2", 1, 16, 12, False)
    voi8.VOILUTSequence = [lut_item(4096, 8, to8)]
    add("voi_lut_8bit", 2, "grey", voi8, grey(4095).astype(np.uint16).tobytes())
    modality8 = dataset("MONOCHROME2", 1, 16, 12, False)
    modality8.ModalityLUTSequence = [lut_item(4096, 8, to8)]
    modality8.ModalityLUTSequence[0].ModalityLUTType = "US"
    add("modality_lut_8bit", 2, "grey", modality8, grey(4095).astype(np.uint16).tobytes())

    mono2_8 = os.path.join(folder, "mono2_8.dcm")
    derived("jpeg_lossless_16", 5, "grey", clean16, "dcmcjpeg", "+e1")
    derived("jpeg_lossless_rgb", 5, "colour", rgb_path, "dcmcjpeg", "+e1")
    derived("jpeg_baseline_grey", 7, "grey", mono2_8, "dcmcjpeg", "+eb")
    derived("jpeg_baseline_rgb", 7, "colour", rgb_path, "dcmcjpeg", "+eb")
    derived("jpeg_extended_12", 7, "grey", clean16, "dcmcjpeg", "+ee")
    derived("rle_ct", 6, "grey", ct_path, "dcmcrle")
    derived("rle_rgb", 6, "colour", rgb_path, "dcmcrle")
    derived("rle_rgb16", 6, "colour", rgb16_path, "dcmcrle")
    # RLE colour keeps Planar Configuration 1 in the file, yet decodes to interleaved pixels.
    rle_planar = derived("rle_rgb_planar1", 6, "colour", rgb_planar_path, "dcmcrle")
    ds = pydicom.dcmread(rle_planar)
    ds.PlanarConfiguration = 1
    ds.save_as(rle_planar)

    frames = dataset("MONOCHROME2", 1, 8, 8, False, frames=10)
    # The window that gives every value as its own grey level: the icon shows the frame's values.
    frames.WindowCenter, frames.WindowWidth = 128, 256
    stack = []
    for k in range(10):
        picture = grey(100)
        picture[16:64, 16:64] = 20 + 20 * k
        stack.append(picture.astype(np.uint8))
    multi = add("multiframe", 2, "frames", frames, np.stack(stack).tobytes())
    derived("multiframe_rle", 6, "frames", multi, "dcmcrle")
    derived("mono2_16_big_endian", 3, "grey", clean16, "dcmconv", "+tb")

    with open(os.path.join(folder, "manifest.txt"), "w") as out:
        for case in cases:
            out.write(" ".join(str(v) for v in case) + "\n")


def luts(folder):
    picture = grey(4095).astype(np.uint16).tobytes()
    for name, bits in (("voi16", 16), ("voi12", 12), ("novoi", 0)):
        ds = dataset("MONOCHROME2", 1, 16, 12, False)
        if bits:
            top = (1 << bits) - 1
            ds.VOILUTSequence = [lut_item(4096, bits, [top - v * top // 4095 for v in range(4096)])]
        save(ds, picture, os.path.join(folder, name + ".dcm"))
    rgb = dataset("RGB", 3, 8, 8, False)
    rgb.VOILUTSequence = [lut_item(256, 8, [255 - v for v in range(256)])]
    save(rgb, colour().tobytes(), os.path.join(folder, "rgb_voi.dcm"))


def display(folder):
    """Grey and palette images and the icon's expected colour at the centre of each patch: the
    rescale or the Modality LUT, then the VOI LUT when the image has no window, then the window
    of the operations component (8-bit samples as they are, 16-bit ones between their 0.1 and
    99.9 percentiles); the polarity of the Presentation LUT Shape, else of MONOCHROME1; the
    band round the picture 0, which an inverted icon shows white. Palette images through
    pydicom's apply_color_lut. Writes <folder>/display.txt: "name path x y r g b" per point, x
    and y in the 128 x 128 icon from its top left."""
    lines = []

    def patches(columns, rows, values, size=32):
        y, x = np.mgrid[0:rows, 0:columns]
        return np.asarray(values)[((y // size) * (columns // size) + x // size) % len(values)]

    def add(name, ds, pixels, dtype):
        path = os.path.join(folder, name + ".dcm")
        save(ds, pixels.astype(dtype).tobytes(), path)
        ds = pydicom.dcmread(path)
        rgb, band = expected_colours(ds)
        columns, rows = ds.Columns, ds.Rows
        scale = min(128 / columns, 128 / rows)
        zw, zh = round(columns * scale), round(rows * scale)
        left, top = (128 - zw) // 2, 128 - zh - (128 - zh) // 2
        for v in range(16, rows, 32):
            for u in range(16, columns, 32):
                x, y = int(left + (u + 0.5) * zw / columns), int(top + (v + 0.5) * zh / rows)
                lines.append("%s %s %d %d %d %d %d" % ((name, path, x, y) + tuple(int(c) for c in rgb[v, u])))
        for x, y in ((0, 0), (127, 127), (left // 2, 64), (64, top // 2), (64, 127 - top // 2)):
            if not (left <= x < left + zw and top <= y < top + zh):
                lines.append("%s %s %d %d %d %d %d" % (name, path, x, y, band, band, band))

    def mono(photometric, bits, stored, window=None, function=None, shape=None):
        ds = dataset(photometric, 1, bits, stored, False)
        ds.Rows, ds.Columns = 128, 256
        if window:
            ds.WindowCenter, ds.WindowWidth = window
        if function:
            ds.VOILUTFunction = function
        if shape:
            ds.PresentationLUTShape = shape
        return ds

    twelve = [0, 273, 819, 1365, 2048, 2730, 3276, 3822, 4095, 1000, 3000, 1, 500, 1500, 2500, 3500]
    curve = [int(65535 * (v / 4095) ** 0.5) for v in range(4096)]
    for photometric in ("MONOCHROME1", "MONOCHROME2"):
        for shape in ("IDENTITY", "INVERSE"):
            add("shape_%s_%s" % (photometric[-1], shape.lower()), mono(photometric, 16, 12, (2048, 4096), None, shape),
                patches(256, 128, twelve), np.uint16)
    # MONOCHROME1 without a shape, wide: the bands above and below the picture show white.
    add("mono1_wide", mono("MONOCHROME1", 16, 12), patches(256, 128, twelve), np.uint16)
    # The file's window, of any function, is not the icon's.
    add("sigmoid", mono("MONOCHROME2", 16, 12, (500, 400), "SIGMOID"),
        patches(256, 128, [100, 200, 300, 400, 450, 500, 550, 600, 700, 800, 900, 0, 250, 350, 650, 750]), np.uint16)
    # Eight bits as they are, with a window and without one.
    eight = [40, 60, 75, 90, 100, 110, 125, 140, 160, 50, 80, 120, 130, 150, 70, 95]
    add("eight_window", mono("MONOCHROME2", 8, 8, (100, 50)), patches(256, 128, eight), np.uint8)
    add("eight_full_range", mono("MONOCHROME2", 8, 8), patches(256, 128, eight), np.uint8)
    # A VOI LUT applies when the image has no window; beside a window it does not.
    voi = mono("MONOCHROME2", 16, 12)
    voi.VOILUTSequence = [lut_item(4096, 16, curve)]
    add("voi_lut", voi, patches(256, 128, twelve), np.uint16)
    windowed = mono("MONOCHROME2", 16, 12, (2048, 4096))
    windowed.VOILUTSequence = [lut_item(4096, 16, curve)]
    add("voi_lut_beside_window", windowed, patches(256, 128, twelve), np.uint16)
    # The rescale (signed results), and a Modality LUT in its place.
    ct = mono("MONOCHROME2", 16, 12)
    ct.RescaleIntercept, ct.RescaleSlope = "-1024", "1"
    add("rescaled", ct, patches(256, 128, twelve), np.uint16)
    rescaled_voi = mono("MONOCHROME2", 16, 12)
    rescaled_voi.RescaleIntercept, rescaled_voi.RescaleSlope = "-1024", "1"
    rescaled_voi.VOILUTSequence = [lut_item(4096, 16, curve)]
    rescaled_voi.VOILUTSequence[0][0x0028, 0x3002].value = [4096, 65536 - 1024, 16]
    add("rescaled_voi_lut", rescaled_voi, patches(256, 128, twelve), np.uint16)
    modality = mono("MONOCHROME2", 16, 12)
    modality.ModalityLUTSequence = [lut_item(4096, 16, curve)]
    modality.ModalityLUTSequence[0].ModalityLUTType = "US"
    add("modality_lut", modality, patches(256, 128, twelve), np.uint16)
    # Padding is a value like any other.
    padded = dataset("MONOCHROME2", 1, 16, 16, True)
    padded.Rows, padded.Columns = 128, 256
    padded.RescaleIntercept, padded.RescaleSlope = "0", "1"
    padded.add_new((0x0028, 0x0120), "SS", -2000)
    add("padding", padded, patches(256, 128, [-2000, -2000, -2000, 0, 100, 500, 1000, -2000]), np.int16)
    # Pixels twice as tall as wide are drawn one icon pixel each way, as square ones.
    tall = mono("MONOCHROME2", 8, 8, (128, 256))
    tall.Rows, tall.Columns = 128, 128
    tall.PixelSpacing = [1, 0.5]
    add("tall_pixels", tall, patches(128, 128, eight), np.uint8)
    # Segmented palette tables: discrete, linear and indirect segments of 16-bit entries, and the
    # 8-bit tables of pydicom's WINTER palette.
    from pydicom.data import get_palette_files
    winter = pydicom.dcmread(get_palette_files("winter.dcm")[0])
    red = [0, 2, 0, 65535, 1, 100, 20000, 1, 154, 60000]
    green = [0, 1, 0, 1, 127, 65535, 2, 2, 0, 0]
    blue = [0, 3, 500, 40000, 9, 1, 253, 1000]
    for name, bits, tables in (("segmented16", 16, [np.array(t, dtype="<u2").tobytes() for t in (red, green, blue)]),
                               ("segmented_winter", 8, [getattr(winter, "Segmented%sPaletteColorLookupTableData" % c)
                                                        for c in ("Red", "Green", "Blue")])):
        ds = dataset("PALETTE COLOR", 1, 8, 8, False)
        ds.Rows, ds.Columns = 128, 256
        for colour, table in zip(("Red", "Green", "Blue"), tables):
            ds.add_new(colour + "PaletteColorLookupTableDescriptor", "US", [256, 0, bits])
            ds.add_new("Segmented" + colour + "PaletteColorLookupTableData", "OW", table)
        add(name, ds, patches(256, 128, [0, 1, 17, 50, 99, 100, 101, 128, 150, 200, 254, 255, 3, 70, 180, 230]),
            np.uint8)
    # Segmented tables whose indirect segment copies itself: no icon (not in display.txt).
    hostile = np.array([0, 1, 7, 2, 2, 0, 0], dtype="<u2").tobytes()
    ds = dataset("PALETTE COLOR", 1, 8, 8, False)
    for colour in ("Red", "Green", "Blue"):
        ds.add_new(colour + "PaletteColorLookupTableDescriptor", "US", [256, 0, 16])
        ds.add_new("Segmented" + colour + "PaletteColorLookupTableData", "OW", hostile)
    save(ds, grey(255).astype(np.uint8).tobytes(), os.path.join(folder, "segmented_hostile.dcm"))
    with open(os.path.join(folder, "display.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def lut_of(item, values):
    """The entries of a LUT item at the given values, and its entry bits. The first mapped
    value is signed when a value to look up is negative."""
    entries, first, bits = item[0x0028, 0x3002].value
    if first >= 32768 and values.min() < 0:
        first -= 65536
    table = np.frombuffer(item[0x0028, 0x3006].value, dtype="<u2").astype(np.int64)
    return table[np.clip(values - first, 0, (entries or 65536) - 1)], bits


def expected_colours(ds):
    """The icon's colours, (rows, columns, 3) levels 0 to 255, and the level of its band."""
    from pydicom.pixel_data_handlers.util import apply_color_lut
    stored = ds.pixel_array.astype(np.int64)
    if ds.PhotometricInterpretation == "PALETTE COLOR":
        bits = ds.RedPaletteColorLookupTableDescriptor[2]
        rgb = apply_color_lut(ds.pixel_array, ds).astype(np.int64)
        return (rgb >> (bits - 8) if bits > 8 else rgb), 0
    bits, high = ds.BitsAllocated, ds.HighBit
    slope = intercept = None
    table = False  # the values are a table's unsigned entries
    x = stored
    if "ModalityLUTSequence" in ds:
        x, entry_bits = lut_of(ds.ModalityLUTSequence[0], x)
        table = True
    elif "RescaleIntercept" in ds:
        slope, intercept = float(ds.RescaleSlope), float(ds.RescaleIntercept)
        x = (x * slope + intercept).astype(np.int64)  # slopes of 1 and whole intercepts: exact
    if "VOILUTSequence" in ds and "WindowCenter" not in ds:
        x, entry_bits = lut_of(ds.VOILUTSequence[0], x)
        table = True
    if table and entry_bits == 8:
        bits = 8
    if bits == 8:
        g = x & 0xFF
    else:
        # Signed when the rescaled values can be negative.
        s, b = (slope, intercept) if slope is not None else (1.0, 0.0)
        if table:
            signed = False
        elif ds.PixelRepresentation:
            signed = (-(2 ** 15) if s < 0 else 2 ** 15) * s > b
        else:
            signed = (0 if s >= 0 else int(s * (2 ** (high + 1) - 1))) + b < 0
        v = x & 0xFFFF
        if signed:
            v = np.where(v >= 32768, v - 65536, v)
        ordered = np.sort(v.ravel())
        clip = v.size // 1000
        lo, hi = int(ordered[clip]), int(ordered[-1 - clip])
        g = np.where(v <= lo, 0, np.where(v >= hi, 255, (v - lo) * 255 // max(hi - lo, 1)))
    shape = ds.get("PresentationLUTShape")
    inverted = shape == "INVERSE" if shape in ("INVERSE", "IDENTITY") else ds.PhotometricInterpretation == "MONOCHROME1"
    if inverted:
        g = 255 - g
    return np.stack([g, g, g], axis=-1), 255 if inverted else 0


def dicomdir(folder, files):
    target = os.path.join(folder, "dd")
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    for i, path in enumerate(files):
        shutil.copy(path, os.path.join(target, "IMG%d" % (i + 1)))
    names = ["IMG%d" % (i + 1) for i in range(len(files))]
    subprocess.run(["dcmmkdir", "+I", "+X", "+id", target, "+D", os.path.join(target, "DICOMDIR"), *names],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    if sys.argv[1] == "prepare":
        prepare(sys.argv[2])
    elif sys.argv[1] == "luts":
        luts(sys.argv[2])
    elif sys.argv[1] == "display":
        display(sys.argv[2])
    elif sys.argv[1] == "dicomdir":
        dicomdir(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(2)
