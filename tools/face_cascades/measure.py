#!/usr/bin/python3
"""Measures the library's face detector on faces and backgrounds that the scan cascades were not trained on.

    tools/face_cascades/measure.py <data folder>/train build/release/bin/check_faces [--pictures DIR]

Each face of the held-out persons is tinted like skin and pasted, with soft edges, on a held-out background, turned
by one of the four right angles; the share found with the right orientation code and the false faces come from these
pictures, and the backgrounds alone give the false faces in pictures without people. The split is train.py's.
"""
import argparse
import pathlib
import subprocess
import tempfile

import cv2
import numpy as np

HELD_OUT_PERSONS, HELD_OUT_BACKGROUNDS, PER_ROTATION = 6, 8, 12
FRONTAL = cv2.CascadeClassifier("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml")
# How the detector's rotations turn an upright face: 2 has the top of the face towards the image's left edge.
TURNS = {1: None, 2: cv2.ROTATE_90_COUNTERCLOCKWISE, 3: cv2.ROTATE_90_CLOCKWISE, 4: cv2.ROTATE_180}


def write_nv21(path, bgr):
    height, width = (side & ~1 for side in bgr.shape[:2])
    yuv = cv2.cvtColor(bgr[:height, :width], cv2.COLOR_BGR2YUV_I420).ravel()
    area = width * height
    luma, u, v = yuv[:area], yuv[area:area + area // 4], yuv[area + area // 4:]
    with open(path, "wb") as out:
        out.write(np.array([width, height], "<i4").tobytes())
        out.write(luma.tobytes())
        out.write(np.stack([v, u], -1).tobytes())


def held_out_faces(data):
    persons = sorted({int(p.name[1:].split("_")[0]) for p in (data / "faces").glob("s*_*.png")})[-HELD_OUT_PERSONS:]
    faces = []
    for person in persons:
        for path in sorted((data / "faces").glob(f"s{person}_*.png")):
            grey = cv2.imread(str(path), cv2.IMREAD_GRAYSCALE)
            found = FRONTAL.detectMultiScale(grey, 1.1, 3, minSize=(40, 40))
            if len(found):
                faces.append((grey, max(found, key=lambda b: b[2])))
    return faces


def scene(rng, background, grey, box, rotation):
    """The background at 640 x 480 with the face pasted; the face's centre in the scene."""
    picture = cv2.resize(background, (640, 480), interpolation=cv2.INTER_AREA).astype(np.float64)
    x, y, w, h = box
    side = int(rng.uniform(70, 160))
    crop = grey[max(y - h // 3, 0):y + h + h // 3, max(x - w // 4, 0):x + w + w // 4].astype(np.float64)
    crop = cv2.resize(crop, (side, int(side * crop.shape[0] / crop.shape[1])), interpolation=cv2.INTER_AREA)
    tint = np.array([0.72, 0.84, 1.0]) * rng.uniform(0.9, 1.1, 3)
    colour = crop[..., None] * tint * rng.uniform(0.8, 1.2) + rng.uniform(0, 30)
    ys, xs = np.mgrid[:crop.shape[0], :crop.shape[1]]
    ellipse = ((xs / crop.shape[1] - 0.5) / 0.45) ** 2 + ((ys / crop.shape[0] - 0.5) / 0.48) ** 2
    mask = np.clip((1 - ellipse) * 4, 0, 1)[..., None]
    if TURNS[rotation] is not None:
        colour, mask = (cv2.rotate(np.ascontiguousarray(a), TURNS[rotation]) for a in (colour, mask))
        mask = mask.reshape(*mask.shape[:2], 1)
    top = int(rng.uniform(0, 480 - colour.shape[0]))
    left = int(rng.uniform(0, 640 - colour.shape[1]))
    region = picture[top:top + colour.shape[0], left:left + colour.shape[1]]
    region[:] = region * (1 - mask) + colour * mask
    centre = (left + colour.shape[1] / 2, top + colour.shape[0] / 2)
    return np.clip(picture, 0, 255).astype(np.uint8), centre


def detect(checker, paths):
    lines = subprocess.run([str(checker), *map(str, paths)], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in lines.splitlines():
        name, *values = line.split()
        found[name] = [tuple(map(int, values[i:i + 5])) for i in range(0, len(values), 5)]
    return [found.get(str(p), []) for p in paths]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", type=pathlib.Path, help="the training folder, with faces/ and backgrounds/")
    parser.add_argument("checker", type=pathlib.Path)
    parser.add_argument("--pictures", type=pathlib.Path, help="a folder that receives the scenes, faces boxed")
    parser.add_argument("--seed", type=int, default=5)
    args = parser.parse_args()
    rng = np.random.default_rng(args.seed)
    faces = held_out_faces(args.data)
    held_out = sorted((args.data / "backgrounds").glob("*.jpg"))[-HELD_OUT_BACKGROUNDS:]
    backgrounds = [cv2.imread(str(p)) for p in held_out]
    with tempfile.TemporaryDirectory() as folder:
        scenes, paths = [], []
        for rotation in TURNS:
            for index in range(PER_ROTATION):
                grey, box = faces[rng.integers(len(faces))]
                picture, centre = scene(rng, backgrounds[index % len(backgrounds)], grey, box, rotation)
                scenes.append((picture, centre, rotation))
                paths.append(pathlib.Path(folder) / f"scene{len(paths)}.nv21")
                write_nv21(paths[-1], picture)
        for index, background in enumerate(backgrounds):
            paths.append(pathlib.Path(folder) / f"background{index}.nv21")
            write_nv21(paths[-1], cv2.resize(background, (640, 480), interpolation=cv2.INTER_AREA))
        results = detect(args.checker, paths)
    found = right = false = 0
    for index, ((picture, (cx, cy), rotation), boxes) in enumerate(zip(scenes, results)):
        hits = [b for b in boxes if b[0] < cx < b[2] and b[1] < cy < b[3]]
        found += bool(hits)
        right += any(b[4] == rotation for b in hits)
        false += len(boxes) - len(hits)
        if args.pictures:
            args.pictures.mkdir(parents=True, exist_ok=True)
            for left, top, r, bottom, code in boxes:
                cv2.rectangle(picture, (left, top), (r, bottom), (0, 255, 0) if code == rotation else (0, 0, 255), 2)
            cv2.imwrite(str(args.pictures / f"scene{index:02d}.png"), picture)
    alone = sum(len(boxes) for boxes in results[len(scenes):])
    print(f"faces found: {found} of {len(scenes)}, {right} with the right code")
    print(f"false faces: {false} in the {len(scenes)} scenes, {alone} in the {len(backgrounds)} backgrounds alone")


if __name__ == "__main__":
    main()
