"""Training scenes for the body detector: photographs and pasted persons, framed as the detector frames them."""
import cv2
import numpy as np

SIDE = 256
FILL = 128  # what the detector puts around the picture
HELD_OUT_EVERY = 7


def load(folder, held_out):
    """(image, numbered persons) of the photographs with people, and of those without, on one side of the split."""
    def read(subfolder):
        photos = []
        for index, path in enumerate(sorted((folder / subfolder).glob("*.jpg"))):
            if (index % HELD_OUT_EVERY == 3) != held_out:
                continue
            image = cv2.cvtColor(cv2.imread(str(path)), cv2.COLOR_BGR2RGB)
            mask = path.with_suffix(".png")
            persons = cv2.imread(str(mask), cv2.IMREAD_GRAYSCALE) if mask.exists() else np.zeros(image.shape[:2], np.uint8)
            photos.append((image, persons))
        return photos
    return read("people"), read("backgrounds")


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
    def __init__(self, people, backgrounds, seed):
        self.rng = np.random.default_rng(seed)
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

    def paste(self, image, persons, label):
        """Some silhouettes are filled with background and stay unlabelled, so that a seam alone is no person."""
        source, numbers, number = self.subject()
        inside = numbers == number
        if self.rng.random() < 0.15:
            source, label = self.background()[0], 0
            inside = np.ascontiguousarray(inside.T if self.rng.random() < 0.6 else inside[::-1])
        alpha = cv2.GaussianBlur(inside.astype(np.float32), (3, 3), self.rng.uniform(0.3, 1))
        persons[inside] = label
        return cv2.blendLinear(recolour(source, self.rng), image, alpha, 1 - alpha)

    def make(self):
        """An RGB picture and its persons' (left, top, width, height)."""
        rng = self.rng
        image, persons = self.background()
        kind = rng.random()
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
