"""Training scenes for the hand detector and the hand mask net.

Hands photographed before a plain wall are cut out by the wall's colour, turned, scaled, recoloured and pasted on
photographs, beside faces, arms and skin-coloured blobs that are not hands. A scene then goes the way a camera picture
goes to the detector: NV21 as a camera makes it, and the detector's own resampling and colour conversion.
"""
import multiprocessing
import pathlib
import sys

import cv2
import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parents[1] / "pictures"))
import wallpapers  # noqa: E402

NET_SIDE = 208
HELD_OUT_EVERY = 5  # of the hand crops, and of the photographs, in name order
WALLPAPER_SIDE = 1024  # pixels: the longer side to which a wallpaper is reduced


# --- the detector's input, as the library computes it ----------------------------------------------------------------

def _positions(source, destination, clamp):
    scale = ((source << 16) + destination // 2) // destination
    position = (scale - 16) >> 1 if scale > 16 else 0
    positions = []
    for _ in range(destination):
        if clamp and position >= (source << 16) - 65536:
            position = (source << 16) - 131072
        positions.append(position)
        position += scale
    return np.array(positions, np.int64)


def resize_bilinear(plane, width, height):
    """The detector's Q16 bilinear resize of an 8-bit plane."""
    source_height, source_width = plane.shape
    if (source_width, source_height) == (width, height):
        return plane.copy()
    columns, rows = _positions(source_width, width, True), _positions(source_height, height, True)
    x, y = columns >> 16, rows >> 16
    a = (((x + 1) << 16) - columns) >> 8
    b = (((y + 1) << 16) - rows) >> 8
    values = plane.astype(np.int64)
    horizontal = values[:, x] * a + values[:, x + 1] * (256 - a)
    out = (horizontal[y] * b[:, None] + horizontal[y + 1] * (256 - b[:, None])) >> 16
    return out.astype(np.uint8)


def resize_nearest(plane, width, height):
    source_height, source_width = plane.shape[:2]
    if (source_width, source_height) == (width, height):
        return plane.copy()
    columns = np.minimum(_positions(source_width, width, False) >> 16, source_width - 1)
    rows = np.minimum(_positions(source_height, height, False) >> 16, source_height - 1)
    return plane[rows][:, columns]


def to_nv21(bgr):
    """Luma and the (V, U) pairs of a camera picture: full-range BT.601, chroma averaged over 2 x 2."""
    ycrcb = cv2.cvtColor(bgr, cv2.COLOR_BGR2YCrCb)
    pairs = cv2.resize(ycrcb[..., 1:], None, fx=0.5, fy=0.5, interpolation=cv2.INTER_AREA)
    return ycrcb[..., 0], pairs


def detector_input(bgr):
    """The 208 x 208 x 3 bytes that the detector builds from a picture (angle 0), and the picture's part (sx, sy)."""
    height, width = bgr.shape[:2]
    sx, sy = (np.float32(width / height), np.float32(1)) if height >= width else (np.float32(1), np.float32(height / width))
    scaled_width, scaled_height = int(sx * np.float32(NET_SIDE)), int(sy * np.float32(NET_SIDE))
    luma, pairs = to_nv21(bgr)
    luma = resize_bilinear(luma, scaled_width, scaled_height)
    pairs = resize_nearest(pairs, scaled_width // 2, scaled_height // 2)
    colour = np.zeros((NET_SIDE, NET_SIDE, 3), np.uint8)
    pair_columns = scaled_width // 2
    y = luma[:, :2 * pair_columns].astype(np.int64) * 1024 + 512
    pair_rows = np.minimum(np.arange(scaled_height) // 2, len(pairs) - 1)  # an odd last row takes the pair above
    chroma = np.repeat(pairs.astype(np.int64)[pair_rows] - 128, 2, axis=1)
    v, u = chroma[..., 0], chroma[..., 1]
    converted = np.stack([y + 2079 * v, y - 399 * v - 594 * u, y + 1167 * u], axis=-1) >> 10
    colour[:scaled_height, :2 * pair_columns] = np.clip(converted, 0, 255)
    return colour, (float(sx), float(sy))


# --- material ----------------------------------------------------------------------------------------------------

def hand_mask(bgr):
    """The hand of a crop before the plain wall: warm or dark pixels, the largest part, holes filled."""
    image = bgr.astype(np.int32)
    value = image.max(axis=2)
    mask = ((image[..., 2] - image[..., 0] > 18) | (value < 70)).astype(np.uint8)
    mask = cv2.morphologyEx(mask, cv2.MORPH_OPEN, np.ones((3, 3), np.uint8))
    count, labels, stats, _ = cv2.connectedComponentsWithStats(mask)
    if count > 1:
        mask = (labels == 1 + np.argmax(stats[1:, cv2.CC_STAT_AREA])).astype(np.uint8)
    mask = cv2.morphologyEx(mask, cv2.MORPH_CLOSE, np.ones((3, 3), np.uint8))
    outside = mask.copy()
    cv2.floodFill(outside, np.zeros((mask.shape[0] + 2, mask.shape[1] + 2), np.uint8), (0, 0), 1)
    return mask | (1 - outside)


def _split(paths, held_out):
    return [p for i, p in enumerate(sorted(paths)) if (i % HELD_OUT_EVERY == 2) == held_out]


def load_hands(folder, held_out):
    hands = []
    for path in _split((folder / "hands").glob("*.jpg"), held_out):
        bgr = cv2.imread(str(path))
        mask = hand_mask(bgr)
        if mask.sum() > 400:
            hands.append((bgr, mask))
    return hands


def load_photos(folder, held_out, wallpaper_folder=None):
    """Photographs without hands to find: the backgrounds, and the photographs of people with their persons; with
    `wallpaper_folder`, its wallpapers too."""
    photos = []
    for subfolder in ("backgrounds", "people"):
        for path in _split((folder / subfolder).glob("*.jpg"), held_out):
            persons = path.with_suffix(".png")
            mask = cv2.imread(str(persons), cv2.IMREAD_GRAYSCALE) if persons.exists() else None
            photos.append((cv2.imread(str(path)), mask))
    if wallpaper_folder:
        for path in _split(wallpapers.wallpaper_paths(wallpaper_folder), held_out):
            image = cv2.imread(str(path))
            scale = WALLPAPER_SIDE / max(image.shape[:2])
            photos.append((cv2.resize(image, None, fx=scale, fy=scale, interpolation=cv2.INTER_AREA), None))
    return photos


def load_faces(folder, held_out):
    return [cv2.imread(str(p)) for p in _split((folder / "faces").glob("*.png"), held_out)]


# --- composition -------------------------------------------------------------------------------------------------

SKIN_TONES = np.array([[95, 125, 190], [70, 105, 160], [120, 150, 210], [45, 70, 120], [30, 45, 80], [140, 165, 225]])


def recolour(image, rng, strength=1.0):
    gain = rng.uniform(1 - 0.25 * strength, 1 + 0.25 * strength) * rng.uniform(1 - 0.08 * strength, 1 + 0.08 * strength, 3)
    offset = rng.uniform(-20, 20) * strength
    return np.clip(image.astype(np.float32) * gain + offset, 0, 255)


def retint_hand(bgr, mask, rng):
    """The hand in another skin tone and light, the wall left as it is (it is cut away)."""
    image = bgr.astype(np.float32)
    mean = image[mask > 0].mean(axis=0) if mask.any() else np.full(3, 128.0)
    if rng.random() < 0.5:
        target = SKIN_TONES[rng.integers(len(SKIN_TONES))] * rng.uniform(0.85, 1.15, 3)
        image = image * (target / np.maximum(mean, 1))
    return recolour(image, rng)


def placement(side, size, angle, flip, centre):
    """The affine map that turns a square of `side` pixels by `angle` degrees, scales it to `size` and centres it."""
    matrix = cv2.getRotationMatrix2D((side / 2, side / 2), angle, size / side)
    if flip:
        matrix[:, 0] *= -1
    matrix[:, 2] = np.array(centre) - matrix[:, :2] @ np.array([side / 2, side / 2])
    return matrix


def paste(canvas, image, alpha, matrix):
    height, width = canvas.shape[:2]
    warped = cv2.warpAffine(image, matrix, (width, height), flags=cv2.INTER_LINEAR)
    weight = cv2.warpAffine(alpha, matrix, (width, height), flags=cv2.INTER_LINEAR)[..., None]
    canvas[:] = canvas * (1 - weight) + warped * weight
    return weight[..., 0]


def background(photo, width, height, rng):
    image, _ = photo
    scale = max(width / image.shape[1], height / image.shape[0]) * rng.uniform(1, 1.8)
    resized = cv2.resize(image, None, fx=scale, fy=scale, interpolation=cv2.INTER_AREA if scale < 1 else cv2.INTER_LINEAR)
    left = rng.integers(resized.shape[1] - width + 1)
    top = rng.integers(resized.shape[0] - height + 1)
    crop = resized[top:top + height, left:left + width]
    if rng.random() < 0.5:
        crop = crop[:, ::-1]
    return recolour(crop, rng, 0.6)


def skin_blob(width, height, rng):
    """A skin-coloured ellipse or rounded shape with some texture: not a hand."""
    size = int(min(width, height) * rng.uniform(0.08, 0.45))
    image = np.zeros((size, size, 3), np.float32)
    image[:] = SKIN_TONES[rng.integers(len(SKIN_TONES))] * rng.uniform(0.8, 1.2, 3)
    image += cv2.GaussianBlur(rng.normal(0, 25, (size, size, 1)).astype(np.float32), (0, 0), size / 12)[..., None]
    alpha = np.zeros((size, size), np.float32)
    axes = (int(size * rng.uniform(0.2, 0.5)), int(size * rng.uniform(0.15, 0.5)))
    cv2.ellipse(alpha, (size // 2, size // 2), axes, rng.uniform(0, 180), 0, 360, 1.0, -1)
    return image, cv2.GaussianBlur(alpha, (0, 0), 1.5)


def face_patch(face, rng):
    """An Olivetti face, tinted to a skin tone, in a soft oval."""
    grey = face[..., 0].astype(np.float32) / 255
    tone = SKIN_TONES[rng.integers(len(SKIN_TONES))] * rng.uniform(0.85, 1.15, 3)
    image = np.ascontiguousarray(grey[..., None] * tone * 1.6)
    side = max(grey.shape)
    square = np.zeros((side, side, 3), np.float32)
    alpha = np.zeros((side, side), np.float32)
    top, left = (side - grey.shape[0]) // 2, (side - grey.shape[1]) // 2
    square[top:top + grey.shape[0], left:left + grey.shape[1]] = image
    cv2.ellipse(alpha, (side // 2, side // 2), (int(grey.shape[1] * 0.45), int(grey.shape[0] * 0.5)), 0, 0, 360, 1.0, -1)
    return square, cv2.GaussianBlur(alpha, (0, 0), 3)


def person_part(photo, rng, head=False):
    """A square around some part of an annotated person (face, arm, body), or None. With `head`, the square holds the
    head and shoulders of a person who is tall enough to show them."""
    image, persons = photo
    if persons is None or not persons.any():
        return None
    if head:
        return _head_and_shoulders(image, persons, rng)
    ys, xs = np.nonzero(persons)
    pick = rng.integers(len(ys))
    side = int(rng.uniform(0.1, 0.35) * min(image.shape[:2]))
    top = int(np.clip(ys[pick] - side // 2, 0, image.shape[0] - side))
    left = int(np.clip(xs[pick] - side // 2, 0, image.shape[1] - side))
    patch = image[top:top + side, left:left + side].astype(np.float32)
    alpha = np.zeros((side, side), np.float32)
    cv2.ellipse(alpha, (side // 2, side // 2), (side // 2, side // 2), 0, 0, 360, 1.0, -1)
    return patch, cv2.GaussianBlur(alpha, (0, 0), side / 16 + 0.5)


def _head_and_shoulders(image, persons, rng):
    """The top of one person's outline, from above the head to below the shoulders, in a square of the picture."""
    tall = []
    for label in np.unique(persons[persons > 0]):
        ys, xs = np.nonzero(persons == label)
        if ys.max() - ys.min() >= 60:
            tall.append((ys, xs))
    if not tall:
        return None
    ys, xs = tall[rng.integers(len(tall))]
    top_row = ys.min()
    person_height = ys.max() - top_row
    upper = ys < top_row + 0.25 * person_height
    centre_x = np.median(xs[upper])
    side = int(np.clip(person_height * rng.uniform(0.2, 0.45), 24, min(image.shape[:2])))
    top = int(np.clip(top_row - side * rng.uniform(0.0, 0.25), 0, image.shape[0] - side))
    left = int(np.clip(centre_x - side / 2 + rng.normal(0, 0.1) * side, 0, image.shape[1] - side))
    return image[top:top + side, left:left + side].astype(np.float32), soft_square(side, side)


def head_patch(face, rng):
    """An Olivetti face with its hair and surroundings, tinted to a skin tone, on a dark or coloured surround: a
    head rather than a face alone."""
    grey = face[..., 0].astype(np.float32) / 255
    tone = SKIN_TONES[rng.integers(len(SKIN_TONES))] * rng.uniform(0.85, 1.15, 3)
    side = max(grey.shape)
    head = np.zeros((side + side // 2, side + side // 2, 3), np.float32)
    head[:] = rng.uniform(0, 255, 3) * rng.uniform(0.1, 1.0)
    # the shoulders: a wide band of one colour under the head
    shoulders = rng.uniform(0, 255, 3)
    cv2.ellipse(head, (head.shape[1] // 2, head.shape[0]), (int(head.shape[1] * rng.uniform(0.4, 0.6)), side // 2),
                0, 180, 360, shoulders.tolist(), -1)
    offset = side // 4
    inner = np.ascontiguousarray(grey[..., None] * tone * 1.6)
    top, left = (side - grey.shape[0]) // 2, (side - grey.shape[1]) // 2
    head[offset + top:offset + top + grey.shape[0], offset + left:offset + left + grey.shape[1]] = inner
    return head, soft_square(*head.shape[:2])


HAIR_TONES = np.array([[22, 22, 26], [30, 45, 70], [45, 75, 115], [95, 150, 195], [45, 75, 160], [150, 150, 155]])


def colour_head_patch(face, surround, rng):
    """An Olivetti face in colour as a camera sees a head: skin with blotches of redder and paler skin, hair of a
    hair colour, sometimes narrowed and cut on one side as a head turned part way, over shoulders in clothes, on a
    piece of a photograph."""
    grey = face[..., 0].astype(np.float32) / 255
    height, width = grey.shape
    rows, columns = np.mgrid[0:height, 0:width].astype(np.float32)
    inside = ((columns - width / 2) / (0.4 * width)) ** 2 + ((rows - 0.55 * height) / (0.42 * height)) ** 2
    skin = cv2.GaussianBlur((inside < 1).astype(np.float32), (0, 0), 3)[..., None]
    tone = SKIN_TONES[rng.integers(len(SKIN_TONES))] * rng.uniform(0.85, 1.15, 3)
    blotches = 1 + cv2.GaussianBlur(rng.normal(0, 0.12, (height, width, 3)).astype(np.float32), (0, 0), 4) * [0.5, 0.7, 1]
    hair = HAIR_TONES[rng.integers(len(HAIR_TONES))] * rng.uniform(0.8, 1.2, 3)
    coloured = skin * grey[..., None] * tone * 1.6 * blotches + (1 - skin) * np.minimum(grey[..., None] * 2.5, 1.2) * hair
    if rng.random() < 0.5:  # a head turned part way: narrower, one cheek and ear cut off
        narrowed = max(int(width * rng.uniform(0.6, 0.85)), 8)
        coloured = cv2.resize(coloured, (narrowed, height), interpolation=cv2.INTER_AREA)
        cut = int(narrowed * rng.uniform(0, 0.15))
        coloured = coloured[:, cut:] if rng.random() < 0.5 else coloured[:, :narrowed - cut]
        width = coloured.shape[1]
    side = int(max(height, width) * 1.5)
    head = np.ascontiguousarray(cv2.resize(surround, (side, side)).astype(np.float32))
    shoulders = rng.uniform(0, 255, 3)
    cv2.ellipse(head, (side // 2, side), (int(side * rng.uniform(0.35, 0.55)), int(side * rng.uniform(0.2, 0.35))),
                0, 180, 360, shoulders.tolist(), -1)
    top, left = (side - height) // 4, (side - width) // 2
    oval = np.zeros((height, width), np.float32)
    cv2.ellipse(oval, (width // 2, height // 2), (int(width * 0.48), int(height * 0.5)), 0, 0, 360, 1.0, -1)
    oval = cv2.GaussianBlur(oval, (0, 0), 2)[..., None]
    window = head[top:top + height, left:left + width]
    window[:] = window * (1 - oval) + coloured * oval
    return head, soft_square(side, side)


def limb_patch(rng):
    """A bare arm, bent at the elbow, shaded as a round limb, sometimes in a sleeve above the elbow: not a hand."""
    side = 96
    mask = np.zeros((side, side), np.uint8)
    thickness = int(side * rng.uniform(0.14, 0.26))
    elbow = np.array([rng.uniform(0.3, 0.7), rng.uniform(0.3, 0.7)]) * side
    first = rng.uniform(0, 2 * np.pi)
    second = first + np.pi + rng.uniform(-1.6, 1.6)
    ends = [elbow + side * np.array([np.cos(a), np.sin(a)]) for a in (first, second)]
    points = lambda end: (tuple(int(v) for v in end), tuple(int(v) for v in elbow))
    for end in ends:
        cv2.line(mask, *points(end), 1, thickness)
    depth = cv2.distanceTransform(mask, cv2.DIST_L2, 5)
    shade = np.sqrt(np.clip(depth / (thickness / 2), 0, 1))[..., None]
    tone = SKIN_TONES[rng.integers(len(SKIN_TONES))] * rng.uniform(0.85, 1.15, 3)
    image = tone * (0.55 + 0.5 * shade)
    image = image + cv2.GaussianBlur(rng.normal(0, 10, (side, side)).astype(np.float32), (0, 0), 3)[..., None]
    if rng.random() < 0.5:
        sleeve = np.zeros_like(mask)
        cv2.line(sleeve, *points(ends[0]), 1, int(thickness * 1.3))
        sleeve[np.hypot(*np.mgrid[0:side, 0:side][::-1] - elbow[:, None, None]) < thickness * 0.7] = 0
        image[sleeve > 0] = rng.uniform(0, 255, 3) * (0.6 + 0.4 * shade[sleeve > 0])
        mask = mask | sleeve
    return image.astype(np.float32), cv2.GaussianBlur(mask.astype(np.float32), (0, 0), 1.0)


def soft_square(height, width):
    """Weights of 1 that fade out towards the edges, so that no straight seam tells a pasted part from the picture."""
    alpha = np.zeros((height, width), np.float32)
    inset = max(min(height, width) // 10, 1)
    alpha[inset:height - inset, inset:width - inset] = 1
    return cv2.GaussianBlur(alpha, (0, 0), inset / 2 + 0.5)


def degrade(canvas, rng):
    if rng.random() < 0.4:
        canvas = cv2.GaussianBlur(canvas, (0, 0), rng.uniform(0.4, 2.0))
    if rng.random() < 0.6:
        canvas = canvas + rng.normal(0, rng.uniform(1, 10), canvas.shape).astype(np.float32)
    return np.clip(canvas, 0, 255).astype(np.uint8)


ASPECTS = [4 / 3, 3 / 4, 16 / 9, 9 / 16, 1.0]


class Scenes:
    """Makes pictures with pasted hands; `make` gives the picture, the hands' boxes in pixels (l, t, r, b) and, when
    asked, where the hands cover the picture (0..1)."""

    def __init__(self, hands, photos, faces, seed, heads=False, even_scales=False, near_people=False):
        self.hands, self.photos, self.faces = hands, photos, faces
        self.rng = np.random.default_rng(seed)
        self.heads = heads  # more of the things most taken for hands: faces, heads and shoulders
        self.even_scales = even_scales  # hand sizes even in their logarithm: more small hands
        self.near_people = near_people  # heads in colour, turned part way, and bare arms, large in the picture

    def hand_placement(self, width, height):
        rng = self.rng
        low, high = 0.16, 0.75
        size = min(width, height) * (np.exp(rng.uniform(np.log(low), np.log(high))) if self.even_scales
                                     else rng.uniform(low, high))
        angle = rng.normal(0, 30) if rng.random() < 0.75 else rng.uniform(-180, 180)
        centre = (rng.uniform(0.05, 0.95) * width, rng.uniform(0.05, 0.95) * height)
        return size, angle, bool(rng.random() < 0.5), centre

    def make(self, with_hands=True, with_cover=False):
        rng = self.rng
        aspect = ASPECTS[rng.integers(len(ASPECTS))]
        long_side = int(rng.uniform(230, 700))
        width, height = (long_side, int(long_side / aspect)) if aspect >= 1 else (int(long_side * aspect), long_side)
        width, height = max(width, 212) & ~1, max(height, 212) & ~1
        canvas = background(self.photos[rng.integers(len(self.photos))], width, height, rng)
        for _ in range(rng.poisson(2.0 if self.heads else 1.2)):  # things that are not hands
            kind = rng.random()
            sizes, turn = (0.1, 0.6), 40  # of the picture's shorter side; degrees either way
            if self.near_people and kind < 0.3:
                if kind < 0.18:
                    surround = background(self.photos[rng.integers(len(self.photos))], 64, 64, rng)
                    patch = colour_head_patch(self.faces[rng.integers(len(self.faces))], surround, rng)
                else:
                    patch = limb_patch(rng)
                sizes, turn = (0.25, 0.8), 30
            elif self.heads and kind < 0.5:
                if kind < 0.2:
                    patch = head_patch(self.faces[rng.integers(len(self.faces))], rng)
                else:
                    photo = self.photos[rng.integers(len(self.photos))]
                    patch = person_part(photo, rng, head=True) or person_part(photo, rng)
            elif kind < 0.35:
                patch = face_patch(self.faces[rng.integers(len(self.faces))], rng)
            elif kind < 0.65:
                patch = skin_blob(width, height, rng)
            else:
                patch = person_part(self.photos[rng.integers(len(self.photos))], rng)
            if patch is None:
                continue
            image, alpha = patch
            size = min(width, height) * rng.uniform(*sizes)
            matrix = cv2.getRotationMatrix2D((image.shape[1] / 2, image.shape[0] / 2), rng.uniform(-turn, turn),
                                             size / image.shape[0])
            matrix[:, 2] += np.array([rng.uniform(0, width), rng.uniform(0, height)]) - np.array(
                [image.shape[1] / 2, image.shape[0] / 2])
            paste(canvas, recolour(image, rng, 0.5), alpha, matrix)
        boxes = []
        cover = np.zeros((height, width), np.float32)
        count = rng.choice([1, 1, 1, 2, 2, 3]) if with_hands else 0
        for _ in range(count):
            bgr, mask = self.hands[rng.integers(len(self.hands))]
            size, angle, flip, centre = self.hand_placement(width, height)
            matrix = placement(bgr.shape[0], size, angle, flip, centre)
            # the wall shows through the blurred edge of a hand: paste a little less than its mask
            alpha = cv2.GaussianBlur(cv2.erode(mask, np.ones((3, 3), np.uint8)).astype(np.float32), (0, 0), 0.7)
            weight = paste(canvas, retint_hand(bgr, mask, rng), alpha, matrix)
            ys, xs = np.nonzero(weight > 0.5)
            if len(xs) < 30:
                continue
            box = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)
            # a hand mostly outside the picture is not a target; neither does it stay a negative, so drop the scene's
            if weight.sum() < 0.6 * mask.sum() * (size / mask.shape[0]) ** 2:
                return self.make(with_hands, with_cover)
            boxes.append(box)
            cover = np.maximum(cover * (1 - weight), weight)
        if with_cover:
            return degrade(canvas, rng), boxes, cover
        return degrade(canvas, rng), boxes


def scene_maker(folder, held_out, seed, heads=False, even_scales=False, wallpaper_folder=None, near_people=False):
    """Scenes of the training material, or of the part held out, drawn by `seed`."""
    return Scenes(load_hands(folder, held_out), load_photos(folder, held_out, wallpaper_folder),
                  load_faces(folder, held_out), seed, heads, even_scales, near_people)


def make_in_chunks(make_batch, folder, count, seed, held_out, chunk, processes=4, *extra):
    """The results of make_batch((folder, seed, count, held_out, *extra)) for chunks of `chunk` items, each chunk with
    a seed of its own, made by `processes` processes, in order."""
    tasks = [(folder, seed * 100000 + i, min(chunk, count - i * chunk), held_out, *extra)
             for i in range((count + chunk - 1) // chunk)]
    with multiprocessing.Pool(processes) as pool:
        return pool.map(make_batch, tasks)


def fold_batch_norm(conv, norm):
    """The weight and bias of a convolution followed by batch normalisation, as one convolution."""
    factor = norm.weight / (norm.running_var + norm.eps).sqrt()
    return conv.weight * factor[:, None, None, None], norm.bias - norm.running_mean * factor


def start_training(seed, threads):
    """Seeds torch and gives it its threads; returns the trainer's own generator, of the same seed."""
    import torch  # only the trainers need it

    torch.manual_seed(seed)
    torch.set_num_threads(threads)
    return np.random.default_rng(seed)
