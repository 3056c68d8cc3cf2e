#!/usr/bin/python3
"""Renders an image under a grayscale softcopy presentation state with pydicom and numpy and
compares it with the engine's surface. Usage: ps_check.py <raw> <width> <height> <image> <state>
The state's modality rescale, VOI (the window or VOI LUT of the first item that references the
image, by the item's VOI LUT Function, else the image's own first window by the image's), presentation LUT (shape or table), shutters
(rectangular, circular, polygonal: pixel centres inside every shape are shown, the others in
the shutter's grey), activated overlays (the state's own plane of a group, else the image's,
in the grey of their layer, else white), horizontal flip and rotation (flip first) and
displayed area (the first item that references the image, scaled to fit the panel,
centred) are applied; the picture is sampled at the centres of the screen pixels (a centre
on an edge between two image pixels may show either). Exit 0 when every pixel is within 1
grey level."""
import sys

import numpy as np
import pydicom
import pydicom.pixel_data_handlers.util


def to8(y):
    return np.clip(np.floor(y + 0.5), 0, 255).astype(np.int64)


def linear(x, c, w):
    y = ((x - (c - 0.5)) / (w - 1) + 0.5) * 255.0
    y = np.where(x <= c - 0.5 - (w - 1) / 2, 0.0, y)
    return np.where(x > c - 0.5 + (w - 1) / 2, 255.0, y)


def applies(item, uid):
    refs = getattr(item, "ReferencedImageSequence", None)
    return not refs or any(r.ReferencedSOPInstanceUID == uid for r in refs)


def first_applying(ps, keyword, uid):
    for item in getattr(ps, keyword, []):
        if applies(item, uid):
            return item
    return None


def overlay_plane(ds, group):
    if (group, 0x3000) not in ds:
        return None
    rows, cols = int(ds[group, 0x0010].value), int(ds[group, 0x0011].value)
    bits = np.unpackbits(np.frombuffer(ds[group, 0x3000].value, np.uint8), bitorder="little")
    origin = [int(v) for v in ds[group, 0x0050].value] if (group, 0x0050) in ds else [1, 1]
    return bits[:rows * cols].reshape(rows, cols), origin


def layer_grey(ps, name):
    for layer in getattr(ps, "GraphicLayerSequence", []):
        if layer.GraphicLayer == name and "GraphicLayerRecommendedDisplayGrayscaleValue" in layer:
            return int(round(layer.GraphicLayerRecommendedDisplayGrayscaleValue * 255.0 / 65535.0))
    return 255


def shutter_hidden(ps, rows, cols):
    """Pixels the shutters hide; centres at 1-based (column, row)."""
    r, c = np.mgrid[1:rows + 1, 1:cols + 1].astype(np.float64)
    hidden = np.zeros((rows, cols), bool)
    shapes = str(getattr(ps, "ShutterShape", ""))
    if "RECTANGULAR" in shapes:
        hidden |= (c < ps.ShutterLeftVerticalEdge) | (c > ps.ShutterRightVerticalEdge)
        hidden |= (r < ps.ShutterUpperHorizontalEdge) | (r > ps.ShutterLowerHorizontalEdge)
    if "CIRCULAR" in shapes:
        cr, cc = [float(v) for v in ps.CenterOfCircularShutter]
        hidden |= (c - cc) ** 2 + (r - cr) ** 2 > float(ps.RadiusOfCircularShutter) ** 2
    if "POLYGONAL" in shapes:
        v = [float(x) for x in ps.VerticesOfThePolygonalShutter]
        pts = [(v[i + 1], v[i]) for i in range(0, len(v) - 1, 2)]  # (column, row)
        inside = np.zeros((rows, cols), bool)
        j = len(pts) - 1
        for i in range(len(pts)):
            (pu, pv), (qu, qv) = pts[i], pts[j]
            if pv != qv:
                cross = ((pv > r) != (qv > r)) & (c < (qu - pu) * (r - pv) / (qv - pv) + pu)
                inside ^= cross
            j = i
        hidden |= ~inside
    return hidden


def main(raw, width, height, image_path, state_path):
    W, H = int(width), int(height)
    img = pydicom.dcmread(image_path)
    ps = pydicom.dcmread(state_path)
    slope = float(getattr(ps, "RescaleSlope", getattr(img, "RescaleSlope", 1)))
    intercept = float(getattr(ps, "RescaleIntercept", getattr(img, "RescaleIntercept", 0)))
    x = img.pixel_array.astype(np.float64) * slope + intercept
    uid = img.SOPInstanceUID
    voi = first_applying(ps, "SoftcopyVOILUTSequence", uid)
    if voi is None:
        c, w = img.WindowCenter, img.WindowWidth
        voi = pydicom.Dataset()
        voi.WindowCenter = c[0] if isinstance(c, pydicom.multival.MultiValue) else c
        voi.WindowWidth = w[0] if isinstance(w, pydicom.multival.MultiValue) else w
        if "VOILUTFunction" in img:
            voi.VOILUTFunction = img.VOILUTFunction
    plut = ps.PresentationLUTSequence[0] if "PresentationLUTSequence" in ps else None
    if "VOILUTSequence" in voi:
        lut = voi.VOILUTSequence[0]
        n, first, bits = lut.LUTDescriptor
        n = n or 65536
        if intercept < 0 and first > 32767:
            first -= 65536
        data = np.array(lut.LUTData, dtype=np.int64)
        y = data[np.clip(np.floor(x).astype(np.int64) - first, 0, n - 1)] * 255.0 / (2 ** bits - 1)
    elif voi.get("VOILUTFunction") in ("SIGMOID", "LINEAR_EXACT"):
        # The state's window with the state's function (the image's own only without a state's
        # window), by pydicom.
        window = pydicom.Dataset()
        window.PhotometricInterpretation, window.BitsStored, window.PixelRepresentation = "MONOCHROME2", 8, 0
        window.WindowCenter, window.WindowWidth = float(voi.WindowCenter), float(voi.WindowWidth)
        window.VOILUTFunction = voi.VOILUTFunction
        y = pydicom.pixel_data_handlers.util.apply_windowing(x, window)
    else:
        y = linear(x, float(voi.WindowCenter), float(voi.WindowWidth))
    if plut is not None:
        n, first, bits = plut.LUTDescriptor
        n = n or 65536
        data = np.array(plut.LUTData, dtype=np.int64)
        y = data[np.clip(np.floor(y / 255.0 * (n - 1) + 0.5), 0, n - 1).astype(np.int64)] * 255.0 / (2 ** bits - 1)
    g = to8(y)
    if plut is None and getattr(ps, "PresentationLUTShape", "IDENTITY") == "INVERSE":
        g = 255 - g
    rows, cols = g.shape
    if "ShutterShape" in ps:
        value = int(getattr(ps, "ShutterPresentationValue", 0))
        g = np.where(shutter_hidden(ps, rows, cols), int(round(value * 255.0 / 65535.0)), g)
    for group in range(0x6000, 0x6020, 2):
        if (group, 0x1001) not in ps:
            continue
        plane = overlay_plane(ps, group) or overlay_plane(img, group)
        if plane is None:
            continue
        bits, (orow, ocol) = plane
        grey = layer_grey(ps, str(ps[group, 0x1001].value))
        for pr, pc in zip(*np.nonzero(bits)):
            ir, ic = pr + orow - 1, pc + ocol - 1
            if 0 <= ir < rows and 0 <= ic < cols:
                g[ir, ic] = grey
    # The displayed area in image coordinates (pixel edges), then flip and rotation.
    area = first_applying(ps, "DisplayedAreaSelectionSequence", uid)
    if area is None:
        (l, t), (r, b) = (1, 1), (cols, rows)
    else:
        (l, t), (r, b) = area.DisplayedAreaTopLeftHandCorner, area.DisplayedAreaBottomRightHandCorner
    left, top, right, bottom = l - 1.0, t - 1.0, float(r), float(b)
    shown = g
    if getattr(ps, "ImageHorizontalFlip", "N") == "Y":
        shown = shown[:, ::-1]
        left, right = cols - right, cols - left
    for _ in range((int(getattr(ps, "ImageRotation", 0)) // 90) % 4):
        h = shown.shape[0]
        shown = np.rot90(shown, k=-1)  # clockwise: (u, v) -> (h - v, u)
        left, top, right, bottom = h - bottom, left, h - top, right
    zoom = min(W / (right - left), H / (bottom - top))
    cu, cv = (left + right) / 2, (top + bottom) / 2
    dy, dx = np.mgrid[0:H, 0:W].astype(np.float64)
    got = np.frombuffer(open(raw, "rb").read(), dtype="<u4").reshape(H, W)
    got = (got & 255).astype(np.int64)
    # A screen pixel whose centre falls exactly on an edge between image pixels may show
    # either of them: take the closest of the samples just beside it.
    diff = None
    for eu in (-1e-7, 1e-7):
        for ev in (-1e-7, 1e-7):
            u = (dx + 0.5 - W / 2.0) / zoom + cu + eu
            v = (dy + 0.5 - H / 2.0) / zoom + cv + ev
            inside = (u >= 0) & (v >= 0) & (u < shown.shape[1]) & (v < shown.shape[0])
            want = shown[np.clip(np.floor(v).astype(np.int64), 0, shown.shape[0] - 1),
                         np.clip(np.floor(u).astype(np.int64), 0, shown.shape[1] - 1)]
            want = np.where(inside, want, 0)
            d = np.abs(got - want)
            diff = d if diff is None else np.minimum(diff, d)
    print("%s: largest difference %d at %s" % (state_path, int(diff.max()), np.unravel_index(diff.argmax(), diff.shape)))
    return 0 if diff.max() <= 1 else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
