#!/usr/bin/python3
"""Measures the library's body detector on pictures it was not trained on.

    tools/body_net/measure.py <data folder> build/release/bin/check_body_detector [--pictures DIR]

The persons of the measuring set that are taller than 40 % of their picture (touching persons count as one) give the
share found at an overlap of 0.5; the held-out backgrounds and wallpapers and the photographs and stereo views without
people give the false bodies. The detector runs as the library runs it, on the whole frame from NV21.
"""
import argparse
import pathlib
import sys
import tempfile

import cv2
import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parent))
sys.path.insert(0, str(pathlib.Path(__file__).parents[1] / "pictures"))
import scenes  # noqa: E402
from boxes import detect, overlap  # noqa: E402
from wallpapers import PHOTOGRAPHS, wallpaper_paths  # noqa: E402

TALL_SHARE = 0.4
FOUND_OVERLAP = 0.5
WITH_PEOPLE = ("kodim05",)  # riders


def write_nv21(path, bgr):
    bgr = bgr[: bgr.shape[0] & ~1, : bgr.shape[1] & ~1]
    ycrcb = cv2.cvtColor(bgr, cv2.COLOR_BGR2YCrCb)
    pairs = cv2.resize(ycrcb[..., 1:], None, fx=0.5, fy=0.5, interpolation=cv2.INTER_AREA)
    with open(path, "wb") as out:
        out.write(np.array([bgr.shape[1], bgr.shape[0]], "<i4").tobytes())
        out.write(ycrcb[..., 0].tobytes())
        out.write(pairs.tobytes())




def tall_persons(mask):
    """(left, top, right, bottom) of each outline taller than TALL_SHARE of the picture."""
    count, _, stats, _ = cv2.connectedComponentsWithStats((mask > 0).astype(np.uint8))
    return [(x, y, x + w, y + h) for x, y, w, h, _ in stats[1:count] if h > TALL_SHARE * mask.shape[0]]


def name_of(path):
    """The folder's name, or the wallpaper's, and the file's."""
    folder = path.parents[2] if path.parent.name == "images" else path.parent
    return f"{folder.name}/{path.stem}"


def held_out(paths):
    return [path for index, path in enumerate(sorted(paths)) if index % scenes.HELD_OUT_EVERY == 3]


def pictures_without_people(data, wallpapers):
    pictures = held_out((data / "train" / "backgrounds").glob("*.jpg"))
    if wallpapers.is_dir():
        pictures += held_out(wallpaper_paths(wallpapers, PHOTOGRAPHS))  # those the trainer's split keeps out
    others = sorted(data.glob("photos/*.png")) + sorted(data.glob("stereo/*/left.png"))
    return pictures + [p for p in others if p.stem not in WITH_PEOPLE]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("data", type=pathlib.Path, help="the shared data folder, with people/ and train/")
    parser.add_argument("checker", help="check_body_detector")
    parser.add_argument("--wallpapers", type=pathlib.Path, default=pathlib.Path("/usr/share/wallpapers"))
    parser.add_argument("--pictures", type=pathlib.Path, help="folder that receives the pictures with their boxes")
    args = parser.parse_args()
    people = sorted(args.data.glob("people/*/image.jpg"))
    empty = pictures_without_people(args.data, args.wallpapers)
    with tempfile.TemporaryDirectory() as folder:
        files = [pathlib.Path(folder) / f"{i}.nv21" for i in range(len(people) + len(empty))]
        pictures = [cv2.imread(str(p)) for p in people + empty]
        for file, picture in zip(files, pictures):
            write_nv21(file, picture)
        found = detect([args.checker], files)

    wanted = hits = 0
    for path, picture, boxes in zip(people, pictures, found):
        persons = tall_persons(cv2.imread(str(path.with_name("mask.png")), cv2.IMREAD_GRAYSCALE))
        matched = [any(overlap(person, box) >= FOUND_OVERLAP for box in boxes) for person in persons]
        wanted, hits = wanted + len(persons), hits + sum(matched)
        print(f"{path.parent.name}: {sum(matched)} of {len(persons)} tall persons, {len(boxes)} boxes")
    false = [len(boxes) for boxes in found[len(people):]]
    for path, count in zip(empty, false):
        print(f"{name_of(path)}: {count} false")
    print(f"tall persons found: {hits} of {wanted} ({hits / max(wanted, 1):.0%}); "
          f"false bodies: {sum(false)} in {len(empty)} pictures without people")
    if args.pictures:
        args.pictures.mkdir(parents=True, exist_ok=True)
        for path, picture, boxes in zip(people + empty, pictures, found):
            for left, top, right, bottom, score in boxes:
                cv2.rectangle(picture, (int(left), int(top)), (int(right), int(bottom)), (0, 255, 0), 2)
                cv2.putText(picture, f"{score:.2f}", (int(left) + 3, int(top) + 16), 0, 0.5, (0, 255, 0))
            cv2.imwrite(str(args.pictures / f"{name_of(path).replace('/', '-')}.png"), picture)


if __name__ == "__main__":
    main()
