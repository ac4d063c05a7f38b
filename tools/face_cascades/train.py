#!/usr/bin/python3
"""Trains the frontal scan cascade of the face detector by boosting over block-mean features. See docs/models.md.

A window is classified with the detector's own arithmetic: block means of 1, 2, 4 and 8 pixels square, the window's
normaliser 2^28 / isqrt(324 q - s^2), each feature's response binned through its bias and scale into a table of 48
votes, and a stage passing when its votes exceed its threshold. The pictures that the windows come from are made grey,
scaled and turned by OpenCV, not by the detector's own fixed-point steps, so their pixels may differ from the
detector's by a level or so. Each stage is trained against the windows that pass the stages before
it: of background photographs and noise (turned by right angles), and of training faces turned by right angles.

The output is text: one `cascade <view> <stages>` line, then for each stage `stage <threshold> <features>` and a line
for each feature: its point count, the points as x y level, the bias, the scale and the 48 votes.
"""
import argparse
import math
import pathlib
import time

import cv2
import numpy as np

WINDOW = 20
INNER = WINDOW - 2
BINS = 48
VOTE_UNIT = 8192  # a vote of one unit of log-odds
LARGEST_VOTE = 4.0  # units; a vote of exactly 4 would not fit 16 bits, so votes stop one step short of it
LARGEST_STORED_VOTE = (1 << 15) - 1
LEVEL_RATIO = 1.2
WORKING_SIDE = 320  # the detector's working image, in pixels of its longer side
INT32 = 1 << 32
SMOOTHING = 4  # windows
STAGE_REJECTION = 0.5  # the share of the background windows that each stage must reject


def point_codes():
    """Every block mean that fits in the window, as (x, y, level)."""
    return np.array([(x, y, g) for g in range(4) for y in range(WINDOW - (1 << g) + 1)
                     for x in range(WINDOW - (1 << g) + 1)], dtype=np.int32)


POINTS = point_codes()


def wrap32(values):
    return ((values + (1 << 31)) & (INT32 - 1)) - (1 << 31)


ROOTS = np.array([math.isqrt(256 * i) for i in range(256)], dtype=np.int64)


def table_root(spread):
    """The detector's square root from a table, for 0 < spread < 2^31."""
    width = np.frexp(spread.astype(np.float64))[1]
    halvings = np.maximum((width - 7) // 2, 0)
    return (ROOTS[spread >> (2 * halvings)] << halvings) >> 4


def normalisers(sums, squares):
    """2^28 over the root of 324 times the inner window's sum of squares less its squared sum; 0 for a flat one."""
    spread = INNER * INNER * squares.astype(np.int64) - sums.astype(np.int64) ** 2
    small = (spread >= 1) & (spread < (1 << 31))
    root = np.where(small, table_root(np.clip(spread, 1, (1 << 31) - 1)), np.sqrt(np.maximum(spread, 1)).astype(np.int64))
    return np.where(spread >= 1, (1 << 28) // np.maximum(root, 1), 0).astype(np.int64)


def granules(image):
    """The four block-mean images, each the image's size, zero where a block does not fit."""
    integral = cv2.integral(image, sdepth=cv2.CV_32S).astype(np.int64)
    height, width = image.shape
    out = np.zeros((4, height, width), np.uint8)
    for g in range(4):
        side = 1 << g
        if side > height or side > width:
            continue
        block = integral[side:, side:] - integral[side:, :-side] - integral[:-side, side:] + integral[:-side, :-side]
        out[g, :height - side + 1, :width - side + 1] = block >> (2 * g)
    return out


def window_normalisers(image):
    """The normaliser of the window at every top-left corner."""
    image = image.astype(np.int64)
    sums, squares = (np.pad(np.cumsum(np.cumsum(v, 0), 1), ((1, 0), (1, 0))) for v in (image, image * image))
    box = lambda t: t[1 + INNER:, 1 + INNER:] - t[1 + INNER:, 1:-INNER] - t[1:-INNER, 1 + INNER:] + t[1:-INNER, 1:-INNER]
    count = (image.shape[0] - WINDOW + 1, image.shape[1] - WINDOW + 1)
    return normalisers(box(sums)[:count[0], :count[1]], box(squares)[:count[0], :count[1]])


class Patches:
    """Windows given as 20 x 20 pictures: the value of every point, and each window's normaliser."""

    def __init__(self, pictures):
        pictures = np.asarray(pictures, np.uint8)
        self.count = len(pictures)
        self.values = np.stack([granules(p)[POINTS[:, 2], POINTS[:, 1], POINTS[:, 0]] for p in pictures]) \
            if len(pictures) else np.zeros((0, len(POINTS)), np.uint8)
        self.norm = np.array([window_normalisers(p)[0, 0] for p in pictures], np.int64)

    def take(self, keep):
        self.values, self.norm = self.values[keep], self.norm[keep]
        self.count = len(self.norm)


class Feature:
    def __init__(self, points, bias, scale, votes):
        self.points, self.bias, self.scale, self.votes = points, int(bias), int(scale), votes

    def line(self):
        codes = " ".join(f"{x} {y} {g}" for x, y, g in POINTS[self.points])
        return f"{len(self.points)} {codes} {self.bias} {self.scale} " + " ".join(str(int(v)) for v in self.votes)


def feature_values(values, points):
    """The sum of the first half of the points less the second; `points` is (features, points)."""
    half = points.shape[1] // 2
    total = np.zeros((values.shape[0], points.shape[0]), np.int32)
    for j in range(points.shape[1]):
        column = values[:, points[:, j]].astype(np.int32)
        total += column if j < half else -column
    return total


def exact_bins(value, norm, bias, scale):
    """The table entry that the detector reads, with its 32-bit wrapping."""
    response = wrap32(bias + value.astype(np.int64) * norm)
    scaled = wrap32((response >> 14) * scale)
    return np.clip((scaled + (1 << 20)) >> 21, 0, BINS - 1)


def bias_and_scale(low, high, points):
    """Spreads responses in [low, high] over the inner 46 bins, keeping every possible response from wrapping."""
    scale = 46 * 2 ** 35 / max(high - low, 1 << 16)
    # A point differs from the mean by at most 18 deviations, so a response stays within this.
    largest = points * 18 * 2 ** 28 / (INNER * INNER)
    bias = 2 ** 34 / scale - low
    scale = min(scale, (2 ** 31 - 1) / ((abs(bias) + largest) / 2 ** 14 + 2))
    bias = 2 ** 34 / scale - low
    return int(round(bias)), max(int(scale), 1)


class Booster:
    """One stage at a time, by real boosting on tables of 48 bins."""

    def __init__(self, rng, candidates):
        self.rng, self.candidates = rng, candidates

    def random_features(self):
        """Point sets near each other, mostly of one level: the shapes of rectangle features, and more."""
        shapes = []
        for points, share in ((2, 0.45), (4, 0.3), (6, 0.1), (8, 0.15)):
            count = int(self.candidates * share)
            level = self.rng.choice(4, size=(count, 1), p=(0.2, 0.35, 0.3, 0.15))
            level = np.where(self.rng.random((count, points)) < 0.8, level, self.rng.integers(0, 4, (count, points)))
            side = 1 << level
            x = (self.rng.random((count, points)) * (WINDOW - side + 1)).astype(np.int32)
            y = (self.rng.random((count, points)) * (WINDOW - side + 1)).astype(np.int32)
            shapes.append(np.stack([x, y, level], -1))
        return shapes

    @staticmethod
    def index_of(shape):
        x, y, g = shape[..., 0], shape[..., 1], shape[..., 2]
        offsets = np.array([0, 400, 400 + 361, 400 + 361 + 289])
        return offsets[g] + y * (WINDOW - (1 << g) + 1) + x

    def best(self, positives, negatives, weights_pos, weights_neg):
        best = (np.inf, None)
        for shape in self.random_features():
            points = self.index_of(shape)
            pv, nv = feature_values(positives.values, points), feature_values(negatives.values, points)
            pu = pv.astype(np.float32) * (positives.norm[:, None] / 2 ** 14).astype(np.float32)
            nu = nv.astype(np.float32) * (negatives.norm[:, None] / 2 ** 14).astype(np.float32)
            both = np.concatenate([pu[::4], nu[::4]])
            low, high = np.quantile(both, 0.02, axis=0), np.quantile(both, 0.98, axis=0)
            span = np.maximum(high - low, 1e-3)
            features = np.arange(points.shape[0])
            histogram = []
            for u, w in ((pu, weights_pos), (nu, weights_neg)):
                bins = np.clip(np.floor((u - low) / span * 46) + 1, 0, BINS - 1).astype(np.int64) + BINS * features
                histogram.append(np.bincount(bins.ravel(), np.repeat(w, points.shape[0]),
                                             BINS * len(features)).reshape(-1, BINS))
            score = np.sqrt(histogram[0] * histogram[1]).sum(1)
            chosen = int(np.argmin(score))
            if score[chosen] < best[0]:
                best = (score[chosen], (points[chosen], low[chosen] * 2 ** 14, high[chosen] * 2 ** 14))
        return best[1]

    def fit(self, points, low, high, positives, negatives, weights_pos, weights_neg):
        """The feature's exact bins and its votes."""
        bias, scale = bias_and_scale(low, high, len(points))
        pb = exact_bins(feature_values(positives.values, points[None])[:, 0], positives.norm, bias, scale)
        nb = exact_bins(feature_values(negatives.values, points[None])[:, 0], negatives.norm, bias, scale)
        wp, wn = np.bincount(pb, weights_pos, BINS), np.bincount(nb, weights_neg, BINS)
        # As if each bin held a few more windows of either kind: sparse bins would otherwise learn the training faces.
        smooth = SMOOTHING / (len(weights_pos) + len(weights_neg))
        votes = np.clip(0.5 * np.log((wp + smooth) / (wn + smooth)), -LARGEST_VOTE, LARGEST_VOTE)
        votes = np.clip(np.round(votes * VOTE_UNIT), -LARGEST_STORED_VOTE, LARGEST_STORED_VOTE).astype(np.int64)
        return Feature(points, bias, scale, votes), votes[pb], votes[nb]


def stage_votes(stage, values, norm):
    threshold, features = stage
    total = np.zeros(len(norm), np.int64)
    for f in features:
        total += f.votes[exact_bins(feature_values(values, f.points[None])[:, 0], norm, f.bias, f.scale)]
    return total


def train_stage(booster, positives, negatives, recall, rejection, most, log):
    """Adds features until enough negatives fail at the threshold that keeps `recall` of the faces."""
    weights_pos = np.full(positives.count, 0.5 / positives.count)
    weights_neg = np.full(negatives.count, 0.5 / negatives.count)
    pos_sum, neg_sum = np.zeros(positives.count, np.int64), np.zeros(negatives.count, np.int64)
    features = []
    while True:
        points, low, high = booster.best(positives, negatives, weights_pos, weights_neg)
        feature, pos_votes, neg_votes = booster.fit(points, low, high, positives, negatives, weights_pos, weights_neg)
        features.append(feature)
        pos_sum += pos_votes
        neg_sum += neg_votes
        weights_pos *= np.exp(-pos_votes / VOTE_UNIT)
        weights_neg *= np.exp(neg_votes / VOTE_UNIT)
        weights_pos /= weights_pos.sum() * 2
        weights_neg /= weights_neg.sum() * 2
        # The window passes when its sum exceeds the threshold.
        threshold = int(np.sort(pos_sum)[int(math.floor((1 - recall) * positives.count))]) - 1
        passed = np.mean(neg_sum > threshold)
        if passed <= 1 - rejection or len(features) >= most:
            log(f"  {len(features)} features, threshold {threshold}, negatives passing {passed:.3f}")
            return threshold, features


class NegativeSource:
    """The windows of a picture's levels that hold no person, in four turns."""

    def __init__(self, grey, excluded):
        self.levels = []
        for turn in range(4):
            picture, mask = (np.ascontiguousarray(np.rot90(v, turn)) for v in (grey, excluded))
            height, width = picture.shape
            scale = 1.0
            while int(min(height, width) / scale) >= WINDOW:
                size = (int(width / scale), int(height / scale))
                level = cv2.resize(picture, size, interpolation=cv2.INTER_LINEAR)
                blocked = cv2.resize(mask, size, interpolation=cv2.INTER_NEAREST)
                blocked = cv2.integral(blocked)
                count = (size[1] - WINDOW + 1, size[0] - WINDOW + 1)
                inside = (blocked[WINDOW:, WINDOW:] - blocked[WINDOW:, :-WINDOW] - blocked[:-WINDOW, WINDOW:]
                          + blocked[:-WINDOW, :-WINDOW])[:count[0], :count[1]]
                corners = np.flatnonzero(inside.ravel() == 0)
                y, x = np.divmod(corners, count[1])
                self.levels.append({"granules": granules(level).reshape(4, -1), "width": size[0],
                                    "base": (y * size[0] + x).astype(np.int32),
                                    "norm": window_normalisers(level).ravel()[corners]})
                scale *= LEVEL_RATIO

    def survive(self, stage):
        threshold, features = stage
        for level in self.levels:
            total = np.zeros(len(level["base"]), np.int64)
            for f in features:
                value = np.zeros(len(level["base"]), np.int32)
                half = len(f.points) // 2
                for j, (x, y, g) in enumerate(POINTS[f.points]):
                    column = level["granules"][g][level["base"] + y * level["width"] + x].astype(np.int32)
                    value += column if j < half else -column
                total += f.votes[exact_bins(value, level["norm"], f.bias, f.scale)]
            keep = total > threshold
            level["base"], level["norm"] = level["base"][keep], level["norm"][keep]

    def windows(self):
        return sum(len(level["base"]) for level in self.levels)

    def pictures(self, rng, count):
        """Up to `count` surviving windows, drawn evenly."""
        sizes = np.array([len(level["base"]) for level in self.levels])
        if sizes.sum() == 0:
            return []
        chosen = np.sort(rng.choice(sizes.sum(), min(count, sizes.sum()), replace=False))
        out, start = [], 0
        for level, size in zip(self.levels, sizes):
            for index in chosen[(chosen >= start) & (chosen < start + size)] - start:
                base, width = level["base"][index], level["width"]
                rows = level["granules"][0].reshape(-1, width)
                y, x = divmod(int(base), width)
                out.append(rows[y:y + WINDOW, x:x + WINDOW])
            start += size
        return out


def working_grey(picture):
    grey = cv2.cvtColor(picture, cv2.COLOR_BGR2GRAY)
    factor = max(max(grey.shape) / WORKING_SIDE, 1.0)
    size = (int(grey.shape[1] / factor + 0.5) & ~1, int(grey.shape[0] / factor + 0.5) & ~1)
    return cv2.resize(grey, size, interpolation=cv2.INTER_LINEAR), factor


FRONTAL = cv2.CascadeClassifier("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml")


def haar_faces(grey, neighbours, smallest):
    return [tuple(box) for box in FRONTAL.detectMultiScale(grey, 1.1, neighbours, minSize=(smallest, smallest))]


def negative_sources(data, names, log, extra_sizes=()):
    sources = []
    for path in names:
        picture = cv2.imread(str(path))
        grey, _ = working_grey(picture)
        excluded = np.zeros(grey.shape, np.uint8)
        persons = path.with_suffix(".png")
        if persons.exists():
            mask = cv2.imread(str(persons), cv2.IMREAD_UNCHANGED)
            mask = cv2.resize((mask > 0).astype(np.uint8), grey.shape[::-1], interpolation=cv2.INTER_NEAREST)
            excluded |= cv2.dilate(mask, np.ones((9, 9), np.uint8))
        # Some backgrounds hold a face that nobody annotated.
        for x, y, w, h in haar_faces(grey, 2, 16):
            excluded[max(y - h // 2, 0):y + 3 * h // 2, max(x - w // 2, 0):x + 3 * w // 2] = 1
        sources.append(NegativeSource(grey, excluded))
        # Smaller and mirrored, the same picture gives windows of other sizes and places.
        for factor in extra_sizes:
            size = (int(grey.shape[1] * factor), int(grey.shape[0] * factor))
            smaller = cv2.resize(grey, size, interpolation=cv2.INTER_AREA)[:, ::-1].copy()
            sources.append(NegativeSource(smaller, cv2.resize(excluded, size, interpolation=cv2.INTER_NEAREST)[:, ::-1]))
    log(f"{sum(s.windows() for s in sources)} background windows in {len(sources)} pictures")
    return sources


def face_boxes(data, persons, photos):
    """Faces and the square that frames each, as OpenCV's frontal cascade frames it. Faces that it misses are left out,
    since a guessed frame would teach the cascade faces out of place."""
    faces = []
    for person in persons:
        for path in sorted((data / "faces").glob(f"s{person}_*.png")):
            grey = cv2.imread(str(path), cv2.IMREAD_GRAYSCALE)
            found = haar_faces(grey, 3, 40)
            if found:
                faces.append((grey, max(found, key=lambda b: b[2])))
    for path in photos:
        grey = cv2.cvtColor(cv2.imread(str(path)), cv2.COLOR_BGR2GRAY)
        faces += [(grey, box) for box in haar_faces(grey, 5, max(grey.shape) // 16)]
    return faces


def augment(rng, grey, box, count):
    """Windows of one face: moved, scaled, turned and mirrored a little, with other light, blur and noise."""
    x, y, w, h = box
    out = []
    for _ in range(count):
        side = w * rng.uniform(0.9, 1.12)
        centre = np.array([x + w / 2, y + h / 2]) + rng.uniform(-0.06, 0.06, 2) * w
        angle = rng.uniform(-12, 12)
        zoom = WINDOW / side
        matrix = cv2.getRotationMatrix2D(tuple(centre), angle, zoom)
        matrix[:, 2] += WINDOW / 2 - centre
        source = grey
        if rng.random() < 0.5:  # the pyramid's resampling lets some fine detail through, a lens less
            source = cv2.GaussianBlur(grey, (0, 0), max(0.6 / zoom * rng.uniform(0.3, 1.0), 0.3))
        patch = cv2.warpAffine(source, matrix, (WINDOW, WINDOW), flags=cv2.INTER_LINEAR,
                               borderMode=cv2.BORDER_REPLICATE).astype(np.float64)
        if rng.random() < 0.5:
            patch = patch[:, ::-1]
        if rng.random() < 0.3:
            patch = 255 * (patch / 255) ** rng.uniform(0.6, 1.6)
        patch = patch * rng.uniform(0.5, 1.4) + rng.uniform(-50, 50)
        if rng.random() < 0.5:  # light from one side
            across = np.linspace(-1, 1, WINDOW)
            slope = rng.normal(0, 25, 2)
            patch += slope[0] * across[None, :] + slope[1] * across[:, None]
        if rng.random() < 0.3:  # a hard shadow across the face, from a lamp or a window beside it
            across = np.linspace(-1, 1, WINDOW)
            angle = rng.uniform(0, 2 * math.pi)
            side = math.cos(angle) * across[None, :] + math.sin(angle) * across[:, None]
            patch *= 1 + rng.uniform(0.15, 0.5) * np.tanh(rng.uniform(2, 6) * (side - rng.uniform(-0.3, 0.3)))
        if rng.random() < 0.2:
            patch = cv2.GaussianBlur(patch, (0, 0), rng.uniform(0.4, 0.9))
        patch += rng.normal(0, rng.uniform(0, 6), patch.shape)
        out.append(np.clip(np.round(patch), 0, 255).astype(np.uint8))
    return out


def flat_windows(rng, count):
    """Blank and nearly blank windows, which the detector also meets."""
    out = []
    for _ in range(count):
        patch = np.full((WINDOW, WINDOW), rng.integers(0, 256), np.float64)
        patch += rng.normal(0, rng.choice([0, 0.5, 2]), patch.shape)
        out.append(np.clip(np.round(patch), 0, 255).astype(np.uint8))
    return out


def cloud_pictures(rng, count):
    """Noise of many grains, blurred or not: skies, walls, sensor noise and out-of-focus backgrounds, where blobs can
    pass for faces. Some mix two grains, and some are noise of a larger picture brought down to the working size."""
    out = []
    for index in range(count):
        if index % 4 == 3:
            side = rng.uniform(1.2, 4)
            picture = rng.random((int(240 * side), int(320 * side)))
            picture = cv2.resize(picture, (320, 240), interpolation=cv2.INTER_LINEAR)
        else:
            picture = rng.random((240, 320))
            picture = cv2.GaussianBlur(picture, (0, 0), math.exp(rng.uniform(math.log(0.7), math.log(12))))
            if index % 4 == 1:
                weight, coarse = rng.uniform(0.2, 1), rng.random((240, 320))
                picture += weight * cv2.GaussianBlur(coarse, (0, 0), rng.uniform(4, 16)) * 4
        picture = (picture - picture.min()) / max(np.ptp(picture), 1e-9)
        out.append(np.clip(picture * rng.uniform(60, 250) + rng.uniform(0, 60), 0, 255).astype(np.uint8))
    return out


def turned_windows(rng, windows, count):
    """Faces turned by a right angle, which the same cascade must refuse: the detector finds them by turning its
    points, and a turned face that passes upright would be reported with the wrong rotation."""
    chosen = rng.choice(len(windows), min(count, len(windows)), replace=False)
    return [np.ascontiguousarray(np.rot90(windows[i], 1 + k % 3)) for k, i in enumerate(chosen)]


def recall_of(cascade, patches):
    alive = np.ones(patches.count, bool)
    for stage in cascade:
        alive &= stage_votes(stage, patches.values, patches.norm) > stage[0]
    return alive.mean()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", type=pathlib.Path, help="the training folder, with faces/, backgrounds/ and people/")
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--stages", type=int, default=30, help="at most; it stops when the backgrounds run out")
    parser.add_argument("--seed", type=int, default=16)
    parser.add_argument("--held-out-persons", type=int, default=6, help="the last persons, kept to measure recall")
    parser.add_argument("--recall", type=float, default=0.998, help="of each stage, on the training faces")
    parser.add_argument("--copies", type=int, default=16, help="windows made from each training face")
    parser.add_argument("--negatives", type=int, default=12000)
    parser.add_argument("--turned", type=int, default=3000, help="training faces turned by right angles, as negatives")
    parser.add_argument("--clouds", type=int, default=36, help="pictures of noise, as negatives")
    parser.add_argument("--candidates", type=int, default=1500, help="features tried for each one chosen")
    args = parser.parse_args()
    rng = np.random.default_rng(args.seed)
    cv2.setNumThreads(4)
    started = time.time()
    log = lambda text: print(f"{time.time() - started:6.0f} s  {text}", flush=True)

    photos = sorted((args.data / "people").glob("*.jpg"))
    backgrounds = sorted((args.data / "backgrounds").glob("*.jpg"))
    # Split by person and by background: the last of each are only measured on.
    persons = sorted({int(p.name[1:].split("_")[0]) for p in (args.data / "faces").glob("s*_*.png")})
    trained_persons, held_persons = persons[:-args.held_out_persons], persons[-args.held_out_persons:]
    held_photos, trained_photos = photos[-4:], photos[:-4]
    held_backgrounds, trained_backgrounds = backgrounds[-8:], backgrounds[:-8]

    training_faces = face_boxes(args.data, trained_persons, trained_photos)
    held_faces = face_boxes(args.data, held_persons, held_photos)
    # The photographs' faces are few, but they are what the detector will meet.
    windows = [p for grey, box in training_faces
               for p in augment(rng, grey, box, args.copies * (1 if grey.shape == (112, 92) else 8))]
    positives = Patches(windows)
    held_windows = [p for grey, box in held_faces for p in augment(rng, grey, box, 4)]
    held, held_turned = Patches(held_windows), Patches(turned_windows(rng, held_windows, len(held_windows)))
    log(f"{positives.count} training windows of faces, {held.count} held out")

    sources = negative_sources(args.data, trained_backgrounds + trained_photos, log, (0.85, 0.7, 0.55, 0.45))
    sources += [NegativeSource(cloud, np.zeros_like(cloud)) for cloud in cloud_pictures(rng, args.clouds)]
    held_sources = negative_sources(args.data, held_backgrounds, log)

    booster = Booster(rng, args.candidates)
    cascade = []
    # Windows that every stage learns from as long as they pass the stages before it.
    kept = [Patches(flat_windows(rng, 300)), Patches(turned_windows(rng, windows, args.turned))]
    for index in range(args.stages):
        per_source = args.negatives // len(sources) + 1
        found = [p for source in sources for p in source.pictures(rng, per_source)]
        if len(found) < 200:
            log("the backgrounds are exhausted")
            break
        negatives = Patches(found)
        negatives.values = np.concatenate([negatives.values] + [k.values for k in kept])
        negatives.norm = np.concatenate([negatives.norm] + [k.norm for k in kept])
        negatives.count = len(negatives.norm)
        # The first stages, which see every window, are kept short.
        most = (8, 16, 24, 32, 40)[index] if index < 5 else 48 + 4 * index
        log(f"stage {index}: {positives.count} faces, {negatives.count} windows of backgrounds")
        stage = train_stage(booster, positives, negatives, args.recall, STAGE_REJECTION, most, log)
        cascade.append(stage)
        positives.take(stage_votes(stage, positives.values, positives.norm) > stage[0])
        for k in kept:
            k.take(stage_votes(stage, k.values, k.norm) > stage[0])
        for source in sources + held_sources:
            source.survive(stage)
        log(f"  background windows left: {sum(s.windows() for s in sources)} trained, "
            f"{sum(s.windows() for s in held_sources)} held out; held-out faces found {recall_of(cascade, held):.3f}, "
            f"turned {recall_of(cascade, held_turned):.3f}; turned training faces left {kept[1].count}")

    with open(args.output, "w") as out:
        out.write(f"# Written by tools/face_cascades/train.py {args.data.name} --seed {args.seed}\n")
        out.write(f"cascade 0 {len(cascade)}\n")
        for threshold, features in cascade:
            out.write(f"stage {threshold} {len(features)}\n")
            for feature in features:
                out.write(feature.line() + "\n")
    log(f"wrote {args.output}")


if __name__ == "__main__":
    main()
