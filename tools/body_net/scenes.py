"""Training scenes for the body detector: photographs and pasted persons, framed as the detector frames them."""
import pathlib
import sys

import cv2
import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parents[1] / "pictures"))
from wallpapers import PHOTOGRAPHS, wallpaper_paths  # noqa: E402

SIDE = 256
FILL = 128  # what the detector puts around the picture
HELD_OUT_EVERY = 7
STRIP_SIDE = 96  # pixels: the least width and height of a part of a photograph that is kept as a background
STRIP_GAP = 0.1  # of a photograph's longer side: left between that part and the persons, for what the outlines miss
WALLPAPER_SIDE = 1024  # pixels: the longer side to which a wallpaper is reduced


def held_out_paths(paths, held_out):
    return [path for index, path in enumerate(sorted(paths)) if (index % HELD_OUT_EVERY == 3) == held_out]


def strips_without_persons(photo):
    """The parts of a photograph beside the box around all its persons, as pictures without people."""
    image, persons = photo
    rows, columns = np.nonzero(persons)
    if not len(rows):
        return []
    gap = int(STRIP_GAP * max(persons.shape))
    left, top = max(columns.min() - gap, 0), max(rows.min() - gap, 0)
    right, bottom = columns.max() + 1 + gap, rows.max() + 1 + gap
    parts = image[:, :left], image[:, right:], image[:top], image[bottom:]
    return [(np.ascontiguousarray(part), np.zeros(part.shape[:2], np.uint8)) for part in parts
            if min(part.shape[:2]) >= STRIP_SIDE]


def load(folder, held_out, wallpapers=None):
    """(image, numbered persons) of the photographs with people, and of those without, on one side of the split.

    Those without are the backgrounds and, with the wallpapers' folder, those wallpapers and the parts of the
    photographs with people that hold no person."""
    def read(path, longest=None):
        image = cv2.cvtColor(cv2.imread(str(path)), cv2.COLOR_BGR2RGB)
        if longest:
            image = cv2.resize(image, None, fx=longest / max(image.shape[:2]), fy=longest / max(image.shape[:2]),
                               interpolation=cv2.INTER_AREA)
        mask = path.with_suffix(".png")
        persons = cv2.imread(str(mask), cv2.IMREAD_GRAYSCALE) if mask.exists() else np.zeros(image.shape[:2], np.uint8)
        return image, persons
    people = [read(path) for path in held_out_paths((folder / "people").glob("*.jpg"), held_out)]
    backgrounds = [read(path) for path in held_out_paths((folder / "backgrounds").glob("*.jpg"), held_out)]
    if wallpapers:
        backgrounds += [read(path, WALLPAPER_SIDE)
                        for path in held_out_paths(wallpaper_paths(wallpapers, PHOTOGRAPHS), held_out)]
        backgrounds += [strip for photo in people for strip in strips_without_persons(photo)]
    return people, backgrounds


def boxes_of(persons):
    """Number: (left, top, width, height)."""
    numbers = np.flatnonzero(np.bincount(persons.ravel())[1:]) + 1
    return {int(n): cv2.boundingRect((persons == n).view(np.uint8)) for n in numbers}


def recolour(image, rng):
    mix = np.eye(3)[rng.permutation(3)] if rng.random() < 0.08 else np.eye(3)
    saturation = rng.uniform(0.4, 1.4)
    mix = (saturation * mix + (1 - saturation) / 3) * rng.uniform(0.88, 1.12, (3, 1)) * rng.uniform(0.7, 1.25)
    return cv2.transform(image, np.hstack([mix, np.full((3, 1), rng.uniform(-18, 18))]))


def warp(photo, centre, target, scale, rng, border):
    """Moves `centre` to `target`, slightly turned and stretched, and mirrored half of the time."""
    matrix = cv2.getRotationMatrix2D((0, 0), rng.normal(0, 5), scale)
    matrix[0] *= rng.uniform(0.85, 1.18) * rng.choice([-1, 1])
    matrix[:, 2] = target - matrix[:, :2] @ centre
    sampling = cv2.INTER_NEAREST if rng.random() < 0.6 else cv2.INTER_LINEAR
    image = cv2.warpAffine(photo[0], matrix, (SIDE, SIDE), flags=sampling, borderMode=border)
    return image, cv2.warpAffine(photo[1], matrix, (SIDE, SIDE), flags=cv2.INTER_NEAREST, borderMode=border)


class Scenes:
    def __init__(self, people, backgrounds, seed, shapes=0.0):
        """`shapes`: the share of pasted persons that become a person-sized shape of background instead."""
        self.rng = np.random.default_rng(seed)
        self.shapes = shapes
        self.backgrounds = backgrounds
        self.subjects = [(photo, number, box) for photo in people for number, box in boxes_of(photo[1]).items() if box[3] >= 90]

    def pick(self, items):
        return items[self.rng.integers(len(items))]

    def subject(self):
        """A person's photograph, moved so that the person stands anywhere at any size."""
        rng = self.rng
        photo, number, (left, top, width, height) = self.pick(self.subjects)
        scale = min(rng.uniform(45, 270) / max(width, height), 1.8)
        centre = np.array([left + width / 2, top + height / 2])
        target = np.array([rng.uniform(30, SIDE - 30), rng.uniform(85, 195)])
        return *warp(photo, centre, target, scale, rng, cv2.BORDER_CONSTANT), number

    def background(self):
        rng = self.rng
        photo = self.pick(self.backgrounds)
        size = np.array(photo[1].shape[::-1])
        scale = SIDE / size.max() * np.exp(rng.uniform(0, 1.1))
        return warp(photo, size * rng.uniform(0.3, 0.7, 2), np.full(2, SIDE / 2), scale, rng, cv2.BORDER_REFLECT)

    def thing(self):
        """A person-sized ellipse or box somewhere in the picture."""
        rng = self.rng
        inside = np.zeros((SIDE, SIDE), np.uint8)
        centre, axes = rng.uniform(30, SIDE - 30, 2), rng.uniform([15, 30], [80, 120])
        if rng.random() < 0.5:
            cv2.ellipse(inside, centre.astype(int), axes.astype(int), rng.normal(0, 20), 0, 360, 1, -1)
        else:
            cv2.rectangle(inside, (centre - axes).astype(int), (centre + axes).astype(int), 1, -1)
        return inside.astype(bool)

    def paste(self, image, persons, label):
        """Some silhouettes, and some other shapes, are filled with background and stay unlabelled, so that neither a
        seam nor a thing that stands out is a person."""
        source, numbers, number = self.subject()
        inside = numbers == number
        kind = self.rng.random()
        if kind < self.shapes + 0.15:
            source, label = self.background()[0], 0
            inside = self.thing() if kind < self.shapes else np.ascontiguousarray(
                inside.T if self.rng.random() < 0.6 else inside[::-1])
        alpha = cv2.GaussianBlur(inside.astype(np.float32), (3, 3), self.rng.uniform(0.3, 1))
        persons[inside] = label
        return cv2.blendLinear(recolour(source, self.rng), image, alpha, 1 - alpha)

    def make(self, people=True):
        """An RGB picture and its persons' (left, top, width, height); without people, a background alone."""
        rng = self.rng
        image, persons = self.background()
        kind = rng.random() if people else 1
        if kind < 0.35:
            photo, persons, _ = self.subject()
            image = np.where(photo.any(2, keepdims=True), photo, image)
        elif kind < 0.75:
            for label in range(1, rng.choice([2, 2, 3, 4])):
                image = self.paste(image, persons, label)
        image = recolour(image, rng)
        if rng.random() < 0.15:
            image = cv2.GaussianBlur(image, (3, 3), 0)
        if rng.random() < 0.2:
            image = np.clip(image + rng.integers(-8, 9, image.shape, np.int16), 0, 255).astype(np.uint8)
        bar = rng.choice([0, 32, 32, 43, 56])
        for plane, fill in ((image, FILL), (persons, 0)) if rng.random() < 0.65 else ((image.swapaxes(0, 1), FILL), (persons.T, 0)):
            plane[:bar] = plane[SIDE - bar:] = fill
        return image, [box for box in boxes_of(persons).values() if min(box[2:]) >= 6]
