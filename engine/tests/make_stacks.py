#!/usr/bin/python3
"""Writes the test stacks of the engine tests into a folder, one subfolder per case:
ct (signed CT with rescale and a window, 3 slices), mono1 (MONOCHROME1 without a window),
rgb, rgb16 (16-bit RGB, native and RLE), palette, multiframe (4 frames), ovl and ovlframes
(overlay planes, one kept in the samples' high bits), padded (pixel padding), cr (a projection image), jpegll and jpegbase (lossless and baseline JPEG, by dcmcjpeg), rle (by
dcmcrle), bigendian, real (files pydicom ships), lens (even regions for the magnifier), pet
and nm (PET images and NM dynamics for the statistics), japanese (texts in ISO 2022 IR 87). With --bench: 300 CT slices of 512x512.
The pixel values are deterministic."""
import os
import shutil
import subprocess
import sys

import numpy as np

import make_geometry
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, ExplicitVRBigEndian, generate_uid

CT = "1.2.840.10008.5.1.4.1.1.2"
SC = "1.2.840.10008.5.1.4.1.1.7"
US = "1.2.840.10008.5.1.4.1.1.6.1"


def base(path, sop_class, rows, cols, little=True):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian if little else ExplicitVRBigEndian
    ds = FileDataset(path, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian = little
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.PatientName = "Test^Engine"
    ds.PatientID = "E1"
    ds.StudyInstanceUID = "1.2.3.4"
    ds.SeriesInstanceUID = "1.2.3.4.5"
    ds.FrameOfReferenceUID = "1.2.3.4.6"
    ds.Rows = rows
    ds.Columns = cols
    return ds


def grey(ds, arr, bits, signed, photometric="MONOCHROME2"):
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = photometric
    ds.BitsAllocated = bits
    ds.BitsStored = bits if bits == 8 else 12 if not signed else 16
    ds.HighBit = ds.BitsStored - 1
    ds.PixelRepresentation = 1 if signed else 0
    dtype = {(8, False): "<u1", (16, False): "<u2", (16, True): "<i2"}[(bits, signed)]
    if not ds.is_little_endian:
        dtype = dtype.replace("<", ">")
    ds.PixelData = arr.astype(dtype).tobytes()


def ct_slice(rows, cols, k):
    y, x = np.mgrid[0:rows, 0:cols]
    r = np.hypot(x - cols / 2, y - rows / 2)
    a = np.where(r < cols * 0.45, 1000 + 60 * np.sin(x / 5.0 + k) + 40 * np.cos(y / 7.0), 0).astype(np.int32)
    a = np.where(r < cols * 0.15, 1024 + 300 + 20 * k, a)
    a = a + ((x * 7 + y * 3 + k * 11) % 23)
    return a - 524  # signed stored values; the rescale intercept -500 makes them HU


def write_ct(folder, n, rows, cols, little=True, name="ct"):
    os.makedirs(folder, exist_ok=True)
    for k in range(n):
        p = os.path.join(folder, "%s%03d.dcm" % (name, k))
        ds = base(p, CT, rows, cols, little)
        ds.Modality = "CT"
        ds.InstanceNumber = k + 1
        ds.ImagePositionPatient = [-100.0, -100.0, 2.5 * k]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.PixelSpacing = [0.7, 0.7]
        ds.SliceThickness = 2.5
        ds.RescaleIntercept = -500
        ds.RescaleSlope = 1
        ds.WindowCenter = 40
        ds.WindowWidth = 400
        grey(ds, ct_slice(rows, cols, k), 16, True)
        ds.save_as(p, write_like_original=False)


def write_geometry(folder):
    """Images of known geometry for the measurements: 80 x 60 pixels of 0.5 mm (rows) by
    0.7 mm (columns); a disc of radius 12 pixels centred at (20, 20), a square from (44, 10)
    to (64, 30), two lines crossing at a known angle; rescale slope 2, intercept -100. Also
    the same picture without any spacing ("nospacing"), a PET copy in BQML ("pet"), a copy whose
    columns from 70 on are padding, the stored value 70 (40 after the rescale; "padded"), one
    without spacing whose pixels are twice as tall as wide (Pixel Aspect Ratio 2\\1; "aspect"),
    and an ultrasound image without spacing ("us") whose Sequence of Ultrasound Regions has a
    region of cm (0.02 cm a column, 0.03 cm a row) over columns 0 to 59 and a Doppler strip
    (seconds across, cm/s down) over columns 60 to 79."""
    os.makedirs(folder, exist_ok=True)
    rows, cols = 60, 80
    y, x = np.mgrid[0:rows, 0:cols]
    a = ((x * 7 + y * 13) % 50).astype(np.int32)
    a = np.where(np.hypot(x + 0.5 - 20, y + 0.5 - 20) <= 12, a + 400, a)
    a = np.where((x >= 44) & (x < 64) & (y >= 10) & (y < 30), a + 800, a)
    a = np.where(np.abs((y - 45) - 0.5 * (x - 10)) < 0.6, 1500, a)
    for name, spacing, modality in (("geom", [0.5, 0.7], "CT"), ("nospacing", None, "CT"), ("pet", [0.5, 0.7], "PT"),
                                    ("padded", [0.5, 0.7], "CT"), ("aspect", None, "CT"), ("us", None, "US")):
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, US if modality == "US" else CT, rows, cols)
        ds.Modality = modality
        ds.InstanceNumber = 1
        if spacing:
            ds.PixelSpacing = spacing
        ds.RescaleSlope = 2
        ds.RescaleIntercept = -100
        if modality == "PT":
            ds.Units = "BQML"
        if name == "padded":
            ds.add_new((0x0028, 0x0120), "US", 70)
        if name == "aspect":
            ds.PixelAspectRatio = [2, 1]
        if name == "us":
            ds.SequenceOfUltrasoundRegions = [us_region((0, 0, 59, 59), (3, 3), (0.02, 0.03)),
                                              us_region((60, 0, 79, 59), (4, 7), (0.01, 0.5))]
        grey(ds, np.where(x >= 70, 70, a) if name == "padded" else a, 16, False)
        ds.save_as(p, write_like_original=False)


def us_region(box, units, deltas):
    r = Dataset()
    r.RegionSpatialFormat = 1
    r.RegionDataType = 1
    r.RegionFlags = 0
    r.RegionLocationMinX0, r.RegionLocationMinY0, r.RegionLocationMaxX1, r.RegionLocationMaxY1 = box
    r.PhysicalUnitsXDirection, r.PhysicalUnitsYDirection = units
    r.PhysicalDeltaX, r.PhysicalDeltaY = deltas
    return r


def write_even(folder):
    """An even patch for the magnifier: "even.dcm", a CT of 64 x 64 pixels of 1 mm whose
    square of rows and columns 16 to 47 is 600 HU throughout, on a ramp of 5 HU a column and 3
    a row, window C 500 W 1000; and "evenvol", 24 axial slices of 48 x 48 pixels of 1 mm, 1 mm
    apart, whose block of rows and columns 16 to 31 on slices 6 to 17 (the volume's middle) is
    600 HU throughout, on the same ramps."""
    os.makedirs(os.path.join(folder, "evenvol"), exist_ok=True)

    def write(path, rows, cols, k, position, uid):
        ds = base(path, CT, rows, cols)
        ds.Modality = "CT"
        ds.SeriesInstanceUID = uid
        ds.InstanceNumber = k + 1
        ds.ImagePositionPatient = position
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.PixelSpacing = [1.0, 1.0]
        ds.SliceThickness = 1.0
        ds.RescaleIntercept, ds.RescaleSlope = -1024, 1
        ds.WindowCenter, ds.WindowWidth = 500, 1000
        y, x = np.mgrid[0:rows, 0:cols]
        hu = x * 5 + y * 3 + k * 2
        lo, hi = (16, 48) if rows == 64 else (16, 32)
        inside = (x >= lo) & (x < hi) & (y >= lo) & (y < hi) & (rows == 64 or 6 <= k < 18)
        grey(ds, np.where(inside, 600, hu) + 1024, 16, True)
        ds.save_as(path, write_like_original=False)

    write(os.path.join(folder, "even.dcm"), 64, 64, 0, [0.0, 0.0, 0.0], "1.2.3.4.7")
    for k in range(24):
        write(os.path.join(folder, "evenvol", "v%03d.dcm" % k), 48, 48, k, [0.0, 0.0, 1.0 * k], "1.2.3.4.8")


def write_pet(folder):
    """PET images of a patch of 5,000 Bq/ml (stored 2500, slope 2) on 80 x 60 pixels:
    70 kg and 370 MBq of F-18 (half-life 6586.2 s) injected at 09:00 on 2024-03-05, Units BQML.
    none60, none70, none80: a series not decay corrected (NONE) starting at 10:00 whose images
    were acquired 60, 70 and 80 minutes after the injection; start, cnts, gml: Decay Correction
    START, series at 10:00, in BQML, CNTS and GML; nohalflife: BQML without the half-life;
    noseries60, noseries70, noseries80: START without Series Date and Time, acquired 60, 70 and
    80 minutes after the injection."""
    os.makedirs(folder, exist_ok=True)
    PET = "1.2.840.10008.5.1.4.1.1.128"

    def write(name, decay, acquisition, units="BQML", half_life="6586.2", series=True):
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, PET, 60, 80)
        ds.Modality, ds.Units, ds.DecayCorrection = "PT", units, decay
        ds.PatientWeight = "70"
        if series:
            ds.SeriesDate, ds.SeriesTime = "20240305", "100000"
        ds.AcquisitionDate, ds.AcquisitionTime = "20240305", acquisition
        item = Dataset()
        item.RadiopharmaceuticalStartDateTime = "20240305090000"
        item.RadionuclideTotalDose = "370000000"
        if half_life:
            item.RadionuclideHalfLife = half_life
        ds.RadiopharmaceuticalInformationSequence = [item]
        ds.PixelSpacing = [2.0, 2.0]
        ds.RescaleSlope, ds.RescaleIntercept = 2, 0
        grey(ds, np.full((60, 80), 2500), 16, False)
        ds.save_as(p, write_like_original=False)

    for minutes in (60, 70, 80):
        write("none%d" % minutes, "NONE", "10%d000" % ((minutes - 60) // 10))
    write("start", "START", "103000")
    write("cnts", "START", "103000", units="CNTS")
    write("gml", "START", "103000", units="GML")
    write("nohalflife", "START", "103000", half_life="")
    for minutes in (60, 70, 80):
        write("noseries%d" % minutes, "START", "10%d000" % ((minutes - 60) // 10), series=False)


def write_nm(folder):
    """NM dynamic files of six 10-minute frames of 5,000 a pixel on 80 x 60 pixels, acquired
    from 09:30 on 2024-03-05: 70 kg and 740 MBq injected at 09:00. counts: Tc-99m (half-life
    21624 s) without Units or Decay Correction, as NM files are. In Bq/ml (Units BQML) not decay
    corrected (NONE): tc_phases (Tc-99m, a Phase Information Sequence of two phases of three
    frames), f18_frametimes (F-18, half-life 6586.2 s, Frame Time Vector), f18_untimed (F-18,
    Image Type DYNAMIC and nothing of its frames' times)."""
    os.makedirs(folder, exist_ok=True)
    NM = "1.2.840.10008.5.1.4.1.1.20"

    def write(name, half_life, units=None, decay=None):
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, NM, 60, 80)
        ds.Modality = "NM"
        ds.ImageType = ["ORIGINAL", "PRIMARY", "DYNAMIC", "EMISSION"]
        if units:
            ds.Units = units
        if decay:
            ds.DecayCorrection = decay
        ds.PatientWeight = "70"
        ds.SeriesDate, ds.SeriesTime = "20240305", "093000"
        ds.AcquisitionDate, ds.AcquisitionTime = "20240305", "093000"
        item = Dataset()
        item.RadiopharmaceuticalStartDateTime = "20240305090000"
        item.RadionuclideTotalDose = "740000000"
        item.RadionuclideHalfLife = half_life
        ds.RadiopharmaceuticalInformationSequence = [item]
        ds.PixelSpacing = [2.0, 2.0]
        ds.NumberOfFrames = 6
        grey(ds, np.full((6, 60, 80), 5000), 16, False)
        ds.BitsStored, ds.HighBit = 16, 15  # 5,000 needs more than the 12 bits grey() gives
        return p, ds

    p, ds = write("counts", "21624")
    ds.save_as(p, write_like_original=False)

    p, ds = write("tc_phases", "21624", "BQML", "NONE")
    phases = []
    for _ in range(2):
        phase = Dataset()
        phase.PhaseDelay = 0
        phase.ActualFrameDuration = 600000
        phase.PauseBetweenFrames = 0
        phase.NumberOfFramesInPhase = 3
        phases.append(phase)
    ds.PhaseInformationSequence = phases
    ds.PhaseVector = [1, 1, 1, 2, 2, 2]
    ds.save_as(p, write_like_original=False)

    p, ds = write("f18_frametimes", "6586.2", "BQML", "NONE")
    ds.FrameTimeVector = [0, 600000, 600000, 600000, 600000, 600000]
    ds.save_as(p, write_like_original=False)

    p, ds = write("f18_untimed", "6586.2", "BQML", "NONE")
    ds.save_as(p, write_like_original=False)


def write_japanese(folder):
    """One picture with Japanese texts twice: jis.dcm in ISO 2022 IR 87 (Specific Character Set
    "\\ISO 2022 IR 87", the kanji and kana between escape sequences; the JIS bytes of the kana
    hold "^" and "$"), utf8.dcm in ISO_IR 192. Patient Name "やまだ^たろう", Institution Name
    "山田病院", Study Description "頭部"."""
    os.makedirs(folder, exist_ok=True)
    texts = {0x00100010: ("PN", "やまだ^たろう"), 0x00080080: ("LO", "山田病院"), 0x00081030: ("LO", "頭部")}
    for name, charset, codec in (("jis", ["", "ISO 2022 IR 87"], "iso2022_jp"), ("utf8", "ISO_IR 192", "utf-8")):
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, SC, 64, 64)
        ds.Modality = "OT"
        ds.SpecificCharacterSet = charset
        for tag, (vr, text) in texts.items():
            ds.add_new(tag, vr, text.encode(codec))  # the bytes as written, not encoded again
        y, x = np.mgrid[0:64, 0:64]
        grey(ds, (x * 3 + y) % 256, 8, False)
        ds.save_as(p, write_like_original=False)


def write_sagittal(folder):
    """Two sagittal slices in the frame of reference of the ct stack: planes x = -86 mm and
    x = -72 mm, rows running down from z = 10 mm."""
    os.makedirs(folder, exist_ok=True)
    for k, xpos in enumerate((-86.0, -72.0)):
        p = os.path.join(folder, "sag%03d.dcm" % k)
        ds = base(p, CT, 64, 64)
        ds.Modality = "CT"
        ds.InstanceNumber = k + 1
        ds.ImagePositionPatient = [xpos, -100.0, 10.0]
        ds.ImageOrientationPatient = [0, 1, 0, 0, 0, -1]
        ds.PixelSpacing = [1.0, 0.7]
        grey(ds, ct_slice(64, 64, k), 16, True)
        ds.save_as(p, write_like_original=False)


def overlay(ds, group, plane, origin=(1, 1), kind="G", frame_origin=None, cut=0):
    """Adds a one-bit overlay plane (rows x columns of 0 and 1, or frames x rows x columns with
    its Image Frame Origin) in the given group; `cut` bytes short of its data."""
    rows, cols = plane.shape[-2:]
    ds.add_new((group, 0x0010), "US", rows)
    ds.add_new((group, 0x0011), "US", cols)
    if plane.ndim == 3:
        ds.add_new((group, 0x0015), "IS", plane.shape[0])
        ds.add_new((group, 0x0051), "US", frame_origin)
    ds.add_new((group, 0x0040), "CS", kind)
    ds.add_new((group, 0x0050), "SS", list(origin))
    ds.add_new((group, 0x0100), "US", 1)
    ds.add_new((group, 0x0102), "US", 0)
    bits = np.packbits(plane.astype(np.uint8).ravel(), bitorder="little").tobytes()
    bits = bits[:len(bits) - cut]
    ds.add_new((group, 0x3000), "OW", bits + b"\0" * (len(bits) % 2))


def write_overlay_image(folder):
    """A CT slice with two overlay planes: a frame in 6000 and, from origin (8, 40), a cross
    in 6002."""
    os.makedirs(folder, exist_ok=True)
    p = os.path.join(folder, "ov000.dcm")
    write_ct(folder, 1, 64, 64, name="ov")
    import pydicom
    ds = pydicom.dcmread(p)
    plane = np.zeros((64, 64), np.uint8)
    plane[4, 4:60] = plane[59, 4:60] = plane[4:60, 4] = plane[4:60, 59] = 1
    overlay(ds, 0x6000, plane)
    cross = np.zeros((12, 12), np.uint8)
    cross[5:7, :] = cross[:, 5:7] = 1
    overlay(ds, 0x6002, cross, origin=(8, 40))
    ds.save_as(p, write_like_original=False)


def write_overlay_bits(folder):
    """A 16-bit image of 12 bits stored that keeps an overlay in bit 14 of its samples (the
    retired form: 6000 without Overlay Data, Overlay Bits Allocated 16, Bit Position 14): a
    ring round the middle."""
    os.makedirs(folder, exist_ok=True)
    p = os.path.join(folder, "ovbits.dcm")
    ds = base(p, SC, 48, 64)
    ds.Modality = "OT"
    y, x = np.mgrid[0:48, 0:64]
    a = ((x * 37 + y * 11) % 4000).astype(np.int64)
    ring = np.abs(np.hypot(x - 32, y - 24) - 15) < 1.2
    grey(ds, a | (ring.astype(np.int64) << 14), 16, False)
    ds.WindowCenter = 2000
    ds.WindowWidth = 4000
    ds.add_new((0x6000, 0x0010), "US", 48)
    ds.add_new((0x6000, 0x0011), "US", 64)
    ds.add_new((0x6000, 0x0040), "CS", "G")
    ds.add_new((0x6000, 0x0050), "SS", [1, 1])
    ds.add_new((0x6000, 0x0100), "US", 16)
    ds.add_new((0x6000, 0x0102), "US", 14)
    ds.save_as(p, write_like_original=False)


def write_overlay_frames(folder):
    """Three 8-bit frames of 40 x 48 and their overlays: in 6000 a plane of two frames from
    Image Frame Origin 2 (a box on frame 2, a diagonal on frame 3, none on frame 1) reaching
    past the image's right edge; in 6002 a region of interest (R, not drawn); in 6004 a plane
    whose data is one byte short of its rows x columns (refused)."""
    os.makedirs(folder, exist_ok=True)
    p = os.path.join(folder, "ovf.dcm")
    ds = base(p, SC, 40, 48)
    ds.Modality = "OT"
    ds.NumberOfFrames = 3
    y, x = np.mgrid[0:40, 0:48]
    grey(ds, np.stack([(x * 3 + y * 2 + f * 50) % 200 for f in range(3)]), 8, False)
    planes = np.zeros((2, 20, 30), np.uint8)
    planes[0, 2, 3:27] = planes[0, 17, 3:27] = planes[0, 2:18, 3] = planes[0, 2:18, 26] = 1
    for i in range(20):
        planes[1, i, i] = planes[1, i, 29 - i] = 1
    overlay(ds, 0x6000, planes, origin=(6, 25), frame_origin=2)
    region = np.ones((10, 10), np.uint8)
    overlay(ds, 0x6002, region, origin=(1, 1), kind="R")
    short = np.ones((16, 16), np.uint8)
    overlay(ds, 0x6004, short, origin=(20, 5), cut=2)
    ds.save_as(p, write_like_original=False)


def write_rgb16(out):
    """16-bit RGB: interleaved with 16 bits stored, by planes with 12 bits stored (high bit
    11), and an RLE copy by dcmcrle; pydicom's RLE file joins them in real/."""
    folder = os.path.join(out, "rgb16")
    os.makedirs(folder, exist_ok=True)
    y, x = np.mgrid[0:36, 44:0:-1]
    for name, stored, planar in (("rgb16", 16, 0), ("rgb12", 12, 1)):
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, SC, 36, 44)
        ds.Modality = "OT"
        ds.SamplesPerPixel = 3
        ds.PhotometricInterpretation = "RGB"
        ds.PlanarConfiguration = planar
        ds.BitsAllocated = 16
        ds.BitsStored = stored
        ds.HighBit = stored - 1
        ds.PixelRepresentation = 0
        top = (1 << stored) - 1
        rgb = np.stack([x * 1500 % (top + 1), y * 1800 % (top + 1), (x * y * 97) % (top + 1)], axis=-1)
        rgb[0, 0] = top
        rgb = rgb.astype("<u2")
        ds.PixelData = (rgb.transpose(2, 0, 1) if planar else rgb).tobytes()
        ds.save_as(p, write_like_original=False)
    subprocess.run(["dcmcrle", os.path.join(folder, "rgb16.dcm"), os.path.join(folder, "rgb16_rle.dcm")], check=True)


def write_states(out):
    """Presentation states made by dcmpsmk from ct000, then given what each case needs."""
    import pydicom
    folder = os.path.join(out, "ps")
    os.makedirs(folder, exist_ok=True)
    src = os.path.join(out, "ct", "ct000.dcm")
    cases = {}
    for name in ("window", "voilut", "rotflip", "area", "annotations"):
        p = os.path.join(folder, name + ".dcm")
        subprocess.run(["dcmpsmk", "+Vw", src, p], check=True)
        ps = pydicom.dcmread(p)
        ps.ContentLabel = name.upper()
        cases[name] = (p, ps)
    p, ps = cases["window"]
    ps.SoftcopyVOILUTSequence[0].WindowCenter = 200
    ps.SoftcopyVOILUTSequence[0].WindowWidth = 800
    p, ps = cases["voilut"]
    item = ps.SoftcopyVOILUTSequence[0]
    del item.WindowCenter
    del item.WindowWidth
    lut = Dataset()
    lut.LUTDescriptor = [256, (-600) & 0xFFFF, 12]
    lut.LUTData = [int(4095 * (i / 255.0) ** 0.5) for i in range(256)]
    lut["LUTDescriptor"].VR = "US"
    lut["LUTData"].VR = "US"
    from pydicom.sequence import Sequence
    item.VOILUTSequence = Sequence([lut])
    p, ps = cases["rotflip"]
    ps.ImageRotation = 90
    ps.ImageHorizontalFlip = "Y"
    p, ps = cases["area"]
    area = ps.DisplayedAreaSelectionSequence[0]
    area.DisplayedAreaTopLeftHandCorner = [9, 17]
    area.DisplayedAreaBottomRightHandCorner = [40, 32]
    area.PresentationSizeMode = "SCALE TO FIT"
    p, ps = cases["annotations"]
    ref = ps.ReferencedSeriesSequence[0].ReferencedImageSequence[0]
    layer = Dataset()
    layer.GraphicLayer = "LAYER1"
    layer.GraphicLayerOrder = 1
    ps.GraphicLayerSequence = Sequence([layer])
    ann = Dataset()
    ann.GraphicLayer = "LAYER1"
    text = Dataset()
    text.BoundingBoxAnnotationUnits = "PIXEL"
    text.UnformattedTextValue = "LESION"
    text.BoundingBoxTopLeftHandCorner = [8.0, 4.0]
    text.BoundingBoxBottomRightHandCorner = [40.0, 12.0]
    text.BoundingBoxTextHorizontalJustification = "LEFT"
    ann.TextObjectSequence = Sequence([text])
    circle = Dataset()
    circle.GraphicAnnotationUnits = "PIXEL"
    circle.GraphicDimensions = 2
    circle.NumberOfGraphicPoints = 2
    circle.GraphicData = [20.0, 44.0, 26.0, 44.0]
    circle.GraphicType = "CIRCLE"
    circle.GraphicFilled = "N"
    line = Dataset()
    line.GraphicAnnotationUnits = "PIXEL"
    line.GraphicDimensions = 2
    line.NumberOfGraphicPoints = 3
    line.GraphicData = [10.0, 50.0, 30.0, 60.0, 50.0, 50.0]
    line.GraphicType = "POLYLINE"
    line.GraphicFilled = "N"
    ann.GraphicObjectSequence = Sequence([circle, line])
    ann.ReferencedImageSequence = Sequence([ref])
    ps.GraphicAnnotationSequence = Sequence([ann])
    # States of an image of VOI LUT Function SIGMOID whose window is linear (no function in the
    # state) and sigmoid.
    sigmoid = os.path.join(out, "voifunctions", "sigmoid.dcm")
    for name, function in (("sigmoid_image_linear_state", None), ("sigmoid_image_sigmoid_state", "SIGMOID")):
        p = os.path.join(folder, name + ".dcm")
        subprocess.run(["dcmpsmk", "+Vw", sigmoid, p], check=True)
        ps = pydicom.dcmread(p)
        ps.ContentLabel = name.upper()[:16]
        ps.SoftcopyVOILUTSequence[0].WindowCenter = 600
        ps.SoftcopyVOILUTSequence[0].WindowWidth = 300
        if function:
            ps.SoftcopyVOILUTSequence[0].VOILUTFunction = function
        cases[name] = (p, ps)
    for p, ps in cases.values():
        ps.save_as(p)
    # A state of another image (not listed) and a file that is no state at all.
    other = os.path.join(folder, "other.dcm")
    subprocess.run(["dcmpsmk", os.path.join(out, "mono1", "m1.dcm"), other], check=True)
    shutil.copy(src, os.path.join(folder, "not-a-state.dcm"))
    write_layer_states(out, folder)


def write_layer_states(out, folder):
    """States whose parts apply per image, and shutters, overlays and presentation LUTs.
    perimage: ct000 and ct001 (not ct002), a window and a displayed area of their own each.
    frames: frame 2 of the multiframe file only, a narrow window.
    layers: ov000 with a rectangular and a circular shutter of grey 0x8000, the image's
    overlay 6002 activated (6000 not), its own overlay 6004 on a layer of grey 0xC000.
    labelled: the same with a mixed-case text of two scripts. polygon: a polygonal shutter,
    the shape INVERSE. plut: a presentation LUT table (a steep curve of 10 bits)."""
    import pydicom
    from pydicom.sequence import Sequence
    ct = [os.path.join(out, "ct", "ct%03d.dcm" % k) for k in range(3)]
    p = os.path.join(folder, "perimage.dcm")
    subprocess.run(["dcmpsmk", "+Vw", ct[0], ct[1], p], check=True)
    ps = pydicom.dcmread(p)
    ps.ContentLabel = "PERIMAGE"
    refs = ps.ReferencedSeriesSequence[0].ReferencedImageSequence
    uid = {r.ReferencedSOPInstanceUID: r for r in refs}
    first, second = (uid[pydicom.dcmread(c, stop_before_pixels=True).SOPInstanceUID] for c in ct[:2])
    vois, areas = [], []
    for ref, (c, w), (tl, br) in ((first, (200, 800), ([9, 17], [40, 32])), (second, (1100, 300), ([5, 5], [60, 40]))):
        voi = Dataset()
        voi.ReferencedImageSequence = Sequence([ref])
        voi.WindowCenter = c
        voi.WindowWidth = w
        vois.append(voi)
        area = Dataset()
        area.ReferencedImageSequence = Sequence([ref])
        area.DisplayedAreaTopLeftHandCorner = tl
        area.DisplayedAreaBottomRightHandCorner = br
        area.PresentationSizeMode = "SCALE TO FIT"
        area.PresentationPixelSpacing = [0.7, 0.7]
        areas.append(area)
    ps.SoftcopyVOILUTSequence = Sequence(vois)
    ps.DisplayedAreaSelectionSequence = Sequence(areas)
    ps.save_as(p)

    p = os.path.join(folder, "frames.dcm")
    mf = os.path.join(out, "multiframe", "mf.dcm")
    subprocess.run(["dcmpsmk", mf, p], check=True)
    ps = pydicom.dcmread(p)
    ps.ContentLabel = "FRAMES"
    ref = ps.ReferencedSeriesSequence[0].ReferencedImageSequence[0]
    ref.ReferencedFrameNumber = [2]
    voi = Dataset()
    voi.WindowCenter = 100
    voi.WindowWidth = 40
    ps.SoftcopyVOILUTSequence = Sequence([voi])
    ps.save_as(p)

    ov = os.path.join(out, "ovl", "ov000.dcm")
    p = os.path.join(folder, "layers.dcm")
    subprocess.run(["dcmpsmk", "+Vw", "+oa", ov, p], check=True)
    ps = pydicom.dcmread(p)
    ps.ContentLabel = "LAYERS"
    for tag in list(ps.keys()):
        if tag.group == 0x6000 and tag.element == 0x1001:
            del ps[tag]  # 6000 not shown
    ps.add_new((0x6002, 0x1001), "CS", "IMAGE OVERLAYS")
    line = np.zeros((64, 64), np.uint8)
    line[np.arange(10, 54), np.arange(10, 54)] = 1
    overlay(ps, 0x6004, line)
    ps.add_new((0x6004, 0x1001), "CS", "STATE OVERLAY")
    layers = []
    for order, (name, value) in enumerate((("IMAGE OVERLAYS", None), ("STATE OVERLAY", 0xC000), ("TEXT", None))):
        layer = Dataset()
        layer.GraphicLayer = name
        layer.GraphicLayerOrder = order + 1
        if value is not None:
            layer.GraphicLayerRecommendedDisplayGrayscaleValue = value
        layers.append(layer)
    ps.GraphicLayerSequence = Sequence(layers)
    ps.ShutterShape = "RECTANGULAR\\CIRCULAR"
    ps.ShutterLeftVerticalEdge = 6
    ps.ShutterRightVerticalEdge = 58
    ps.ShutterUpperHorizontalEdge = 3
    ps.ShutterLowerHorizontalEdge = 62
    ps.CenterOfCircularShutter = [33, 31]
    ps.RadiusOfCircularShutter = 27
    ps.ShutterPresentationValue = 0x8000
    ps.save_as(p)
    # The same with a mixed-case text of several scripts, for the eye.
    p = os.path.join(folder, "labelled.dcm")
    ps.ContentLabel = "LABELLED"
    ann = Dataset()
    ann.GraphicLayer = "TEXT"
    text = Dataset()
    text.BoundingBoxAnnotationUnits = "PIXEL"
    text.UnformattedTextValue = "Läsion größer, r=5 mm\r\nשלום ab"
    text.BoundingBoxTopLeftHandCorner = [2.0, 44.0]
    text.BoundingBoxBottomRightHandCorner = [62.0, 62.0]
    text.BoundingBoxTextHorizontalJustification = "LEFT"
    ann.TextObjectSequence = Sequence([text])
    ps.SpecificCharacterSet = "ISO_IR 192"
    ps.GraphicAnnotationSequence = Sequence([ann])
    ps.save_as(p)

    for name in ("polygon", "plut"):
        p = os.path.join(folder, name + ".dcm")
        subprocess.run(["dcmpsmk", "+Vw", ct[0], p], check=True)
        ps = pydicom.dcmread(p)
        ps.ContentLabel = name.upper()
        if name == "polygon":
            ps.ShutterShape = "POLYGONAL"
            ps.VerticesOfThePolygonalShutter = [5, 32, 32, 60, 60, 32, 32, 5]
            ps.ShutterPresentationValue = 0xFFFF
            ps.PresentationLUTShape = "INVERSE"
        else:
            del ps.PresentationLUTShape
            lut = Dataset()
            lut.LUTDescriptor = [256, 0, 10]
            lut.LUTData = [int(1023 * (i / 255.0) ** 2.2) for i in range(256)]
            lut["LUTDescriptor"].VR = "US"
            lut["LUTData"].VR = "US"
            ps.PresentationLUTSequence = Sequence([lut])
        ps.save_as(p)


def write_padded(folder):
    """Images padded outside the picture (Pixel Padding Value, and Pixel Padding Range Limit):
    pad40: a CT disc of 0 to 80 HU (40 left out) padded with the stored value of 40 HU, the
    file's window C40/W400; air: the same disc padded with -1024 HU and no window; mono1: a
    MONOCHROME1 CR of 500 to 3000 whose background, noise from 3900 to 4095, is padding up to
    the range limit 3900; no window."""
    os.makedirs(folder, exist_ok=True)
    y, x = np.mgrid[0:64, 0:64]
    disc = np.hypot(x + 0.5 - 32, y + 0.5 - 32) < 26
    tissue = (x * 3 + y * 5) % 81
    for name, pad_hu, window in (("pad40", 40, (40, 400)), ("air", -1024, None)):
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, CT, 64, 64)
        ds.Modality = "CT"
        ds.RescaleIntercept = -1024
        ds.RescaleSlope = 1
        if window:
            ds.WindowCenter, ds.WindowWidth = window
        hu = np.where(disc, np.where(tissue == pad_hu, pad_hu - 1, tissue), pad_hu)
        grey(ds, hu + 1024, 16, True)
        ds.add_new((0x0028, 0x0120), "SS", pad_hu + 1024)
        ds.save_as(p, write_like_original=False)
    p = os.path.join(folder, "mono1.dcm")
    ds = base(p, SC, 50, 60)
    ds.Modality = "CR"
    y, x = np.mgrid[0:50, 0:60]
    inside = (x > 8) & (x < 52) & (y > 6) & (y < 44)
    a = np.where(inside, 500 + (x * 61 + y * 37) % 2501, 3900 + (x * 7 + y * 11) % 196)
    grey(ds, a, 16, False, "MONOCHROME1")
    ds.add_new((0x0028, 0x0120), "US", 4095)
    ds.add_new((0x0028, 0x0121), "US", 3900)
    ds.save_as(p, write_like_original=False)


def write_projection(folder):
    """A CR without a plane whose Patient Orientation is L\\F (rows toward the patient's
    left, columns toward the feet)."""
    os.makedirs(folder, exist_ok=True)
    p = os.path.join(folder, "cr.dcm")
    ds = base(p, "1.2.840.10008.5.1.4.1.1.1", 40, 32)
    ds.Modality = "CR"
    ds.PatientOrientation = ["L", "F"]
    y, x = np.mgrid[0:40, 0:32]
    grey(ds, (x * 90 + y * 40) % 4096, 16, False, "MONOCHROME1")
    ds.save_as(p, write_like_original=False)


def write_cine(folder):
    """XA films of 4 frames, each timed by one attribute of the Cine module (or by none)."""
    os.makedirs(folder, exist_ok=True)
    cases = {"frame_time": {"FrameTime": 83}, "vector": {"FrameTimeVector": [0, 40, 40, 40]},
             "cine_rate": {"CineRate": 15}, "recommended": {"RecommendedDisplayFrameRate": 30, "FrameTime": 83},
             "slow": {"FrameTime": 2500}, "fast": {"FrameTime": 2}, "none": {}}
    for name, timing in cases.items():
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, "1.2.840.10008.5.1.4.1.1.12.1", 16, 16)
        ds.Modality = "XA"
        ds.NumberOfFrames = 4
        for key, value in timing.items():
            setattr(ds, key, value)
        y, x = np.mgrid[0:16, 0:16]
        grey(ds, np.stack([(x * 8 + y + f * 40) % 256 for f in range(4)]), 8, False)
        ds.save_as(p, write_like_original=False)


def write_mr_windows(folder):
    """An MR slice with three windows and their explanations."""
    os.makedirs(folder, exist_ok=True)
    p = os.path.join(folder, "mr.dcm")
    ds = base(p, "1.2.840.10008.5.1.4.1.1.4", 32, 32)
    ds.Modality = "MR"
    ds.WindowCenter = [600, 300, 1000]
    ds.WindowWidth = [1200, 400, 2000]
    ds.WindowCenterWidthExplanation = ["Brain", "", "Wide"]
    y, x = np.mgrid[0:32, 0:32]
    grey(ds, (x * 40 + y * 20) % 2048, 16, False)
    ds.save_as(p, write_like_original=False)


def patches(rows, cols, values, size=8):
    """An image of square patches of `size` pixels, the values row by row, repeated."""
    y, x = np.mgrid[0:rows, 0:cols]
    per_row = cols // size
    return np.asarray(values)[((y // size) * per_row + x // size) % len(values)]


def write_presentation_shapes(folder):
    """12-bit projection images of patches from 0 to 4095 under the window C2048/W4096, one for
    each of MONOCHROME1 and MONOCHROME2 with Presentation LUT Shape IDENTITY and INVERSE (DX
    pairs MONOCHROME1 with INVERSE: the two name one inversion; the shape makes the output
    P-values, so MONOCHROME1 with IDENTITY is not inverted, as dcm2pnm draws it)."""
    os.makedirs(folder, exist_ok=True)
    for photometric in ("MONOCHROME1", "MONOCHROME2"):
        for shape in ("IDENTITY", "INVERSE"):
            p = os.path.join(folder, "%s_%s.dcm" % (photometric[-1], shape.lower()))
            ds = base(p, "1.2.840.10008.5.1.4.1.1.1.1", 48, 64)
            ds.Modality = "DX"
            grey(ds, patches(48, 64, [0, 273, 819, 1365, 2048, 2730, 3276, 3822, 4095, 1000, 3000, 1]),
                 16, False, photometric)
            ds.WindowCenter, ds.WindowWidth = 2048, 4096
            ds.PresentationLUTShape = shape
            ds.save_as(p, write_like_original=False)


def write_voi_functions(folder):
    """Windows of VOI LUT Function SIGMOID (C500/W400 over patches from 100 to 900, 300 and 700
    among them) and LINEAR_EXACT (C100/W10 over patches from 90 to 110, 95, 100, 104 and 105
    among them); a MONOCHROME1 sigmoid; an enhanced image whose frames' Frame VOI LUT items
    carry SIGMOID."""
    os.makedirs(folder, exist_ok=True)
    cases = (("sigmoid", "SIGMOID", (500, 400), [100, 200, 300, 400, 450, 500, 550, 600, 700, 800, 900, 0], "MONOCHROME2"),
             ("exact", "LINEAR_EXACT", (100, 10), [90, 94, 95, 96, 99, 100, 101, 104, 105, 106, 110, 0], "MONOCHROME2"),
             ("sigmoid_mono1", "SIGMOID", (500, 400), [100, 300, 500, 700, 900, 0], "MONOCHROME1"))
    for name, function, window, values, photometric in cases:
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, "1.2.840.10008.5.1.4.1.1.4", 48, 64)
        ds.Modality = "MR"
        grey(ds, patches(48, 64, values), 16, False, photometric)
        ds.WindowCenter, ds.WindowWidth = window
        ds.VOILUTFunction = function
        ds.save_as(p, write_like_original=False)


def write_segmented_palettes(folder):
    """PALETTE COLOR images whose tables are segmented: seg16 (16-bit entries: discrete, linear
    and indirect segments, red, green and blue each its own); winter (8-bit entries, the
    segmented tables of pydicom's WINTER palette); hostile (an indirect segment that copies
    itself)."""
    os.makedirs(folder, exist_ok=True)

    def palette_image(name, descriptor, tables):
        p = os.path.join(folder, name + ".dcm")
        ds = base(p, SC, 32, 64)
        ds.Modality = "OT"
        y, x = np.mgrid[0:32, 0:64]
        grey(ds, (x * 4 + y // 8 * 3) % 256, 8, False, "PALETTE COLOR")
        for colour, data in zip(("Red", "Green", "Blue"), tables):
            ds.add_new(colour + "PaletteColorLookupTableDescriptor", "US", descriptor)
            ds.add_new("Segmented" + colour + "PaletteColorLookupTableData", "OW", data)
        ds.save_as(p, write_like_original=False)

    def words(values):
        return np.asarray(values, dtype="<u2").tobytes()

    red = words([0, 2, 0, 65535, 1, 100, 20000, 1, 154, 60000])
    green = words([0, 1, 0, 1, 127, 65535, 2, 2, 0, 0])  # ramp up, then the first two segments again
    blue = words([0, 3, 500, 40000, 9, 1, 253, 1000])
    palette_image("seg16", [256, 0, 16], (red, green, blue))
    from pydicom import dcmread
    from pydicom.data import get_palette_files
    winter = dcmread(get_palette_files("winter.dcm")[0])
    palette_image("winter", [256, 0, 8], [getattr(winter, "Segmented%sPaletteColorLookupTableData" % c)
                                          for c in ("Red", "Green", "Blue")])
    hostile = words([0, 1, 7, 2, 2, 0, 0])
    palette_image("hostile", [256, 0, 16], (hostile, hostile, hostile))


def main(out):
    write_ct(os.path.join(out, "ct"), 3, 64, 64)
    write_geometry(os.path.join(out, "geom"))
    write_sagittal(os.path.join(out, "sag"))
    write_even(os.path.join(out, "lens"))
    write_pet(os.path.join(out, "pet"))
    write_nm(os.path.join(out, "nm"))
    write_japanese(os.path.join(out, "japanese"))
    write_overlay_image(os.path.join(out, "ovl"))
    write_overlay_bits(os.path.join(out, "ovl"))
    write_overlay_frames(os.path.join(out, "ovlframes"))
    write_rgb16(out)
    write_ct(os.path.join(out, "bigendian"), 2, 64, 64, little=False)

    os.makedirs(os.path.join(out, "mono1"), exist_ok=True)
    p = os.path.join(out, "mono1", "m1.dcm")
    ds = base(p, SC, 50, 60)
    ds.Modality = "CR"
    y, x = np.mgrid[0:50, 0:60]
    grey(ds, (x * 50 + y * 13) % 4096, 16, False, "MONOCHROME1")
    ds.save_as(p, write_like_original=False)

    os.makedirs(os.path.join(out, "rgb"), exist_ok=True)
    p = os.path.join(out, "rgb", "rgb.dcm")
    ds = base(p, SC, 40, 48)
    ds.Modality = "OT"
    ds.SamplesPerPixel = 3
    ds.PhotometricInterpretation = "RGB"
    ds.PlanarConfiguration = 0
    ds.BitsAllocated = ds.BitsStored = 8
    ds.HighBit = 7
    ds.PixelRepresentation = 0
    y, x = np.mgrid[0:40, 0:48]
    rgb = np.stack([x * 5 % 256, y * 6 % 256, (x + y) * 3 % 256], axis=-1).astype(np.uint8)
    ds.PixelData = rgb.tobytes()
    ds.save_as(p, write_like_original=False)

    os.makedirs(os.path.join(out, "palette"), exist_ok=True)
    p = os.path.join(out, "palette", "pal.dcm")
    ds = base(p, SC, 32, 32)
    ds.Modality = "OT"
    y, x = np.mgrid[0:32, 0:32]
    grey(ds, (x * 8 + y) % 256, 8, False, "PALETTE COLOR")
    i = np.arange(256)
    for c, table in (("Red", i * 257), ("Green", (255 - i) * 257), ("Blue", (i * 3 % 256) * 257)):
        setattr(ds, c + "PaletteColorLookupTableDescriptor", [256, 0, 16])
        setattr(ds, c + "PaletteColorLookupTableData", table.astype("<u2").tobytes())
    ds.save_as(p, write_like_original=False)

    os.makedirs(os.path.join(out, "multiframe"), exist_ok=True)
    p = os.path.join(out, "multiframe", "mf.dcm")
    ds = base(p, SC, 30, 40)
    ds.Modality = "OT"
    ds.NumberOfFrames = 4
    y, x = np.mgrid[0:30, 0:40]
    frames = np.stack([(x * 6 + y * 2 + f * 60) % 256 for f in range(4)])
    grey(ds, frames, 8, False)
    ds.save_as(p, write_like_original=False)

    write_cine(os.path.join(out, "cine"))
    write_padded(os.path.join(out, "padded"))
    write_projection(os.path.join(out, "cr"))
    write_mr_windows(os.path.join(out, "mrwin"))
    write_presentation_shapes(os.path.join(out, "shapes"))
    write_voi_functions(os.path.join(out, "voifunctions"))
    write_segmented_palettes(os.path.join(out, "segmented"))

    # Compressed copies made by dcmtk from native files.
    src8 = os.path.join(out, "native8")
    os.makedirs(src8, exist_ok=True)
    p8 = os.path.join(src8, "g8.dcm")
    ds = base(p8, SC, 48, 64)
    ds.Modality = "OT"
    y, x = np.mgrid[0:48, 0:64]
    grey(ds, (x * 4 + (y // 8) * 32) % 256, 8, False)
    ds.save_as(p8, write_like_original=False)
    for case, tool, args, src in (("jpegll", "dcmcjpeg", ["+e1"], os.path.join(out, "ct", "ct000.dcm")),
                                  ("jpegbase", "dcmcjpeg", ["+eb", "+q", "100"], p8),
                                  ("rle", "dcmcrle", [], os.path.join(out, "ct", "ct001.dcm"))):
        os.makedirs(os.path.join(out, case), exist_ok=True)
        subprocess.run([tool] + args + [src, os.path.join(out, case, case + ".dcm")], check=True)

    # Real files that pydicom ships: a CT slice, RLE and big-endian MR, native YBR 4:2:2,
    # RGB in RLE and in baseline JPEG.
    from pydicom.data import get_testdata_file
    os.makedirs(os.path.join(out, "real"), exist_ok=True)
    for name in ("CT_small.dcm", "MR_small_RLE.dcm", "MR_small_bigendian.dcm", "SC_ybr_full_422_uncompressed.dcm",
                 "SC_rgb_rle.dcm", "SC_rgb_dcmtk_+eb+cr.dcm", "SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_rle_16bit.dcm"):
        shutil.copy(get_testdata_file(name), os.path.join(out, "real", name))
    write_states(out)
    make_geometry.main(out)


if __name__ == "__main__":
    if sys.argv[1] == "--bench":
        # The benchmark's stack: 300 CT slices of 512 x 512 in one folder.
        write_ct(sys.argv[2], 300, 512, 512)
    else:
        main(sys.argv[1])
