#!/usr/bin/python3
"""Measures the library's hand detector on pictures it was not trained on.

    tools/hand_net/measure.py <data folder> build/release/bin/check_hand_detector [WEIGHTS.bin] [--pictures DIR]

Held-out hands pasted on held-out photographs give the share of hands found (at an overlap of 0.5) and the false
hands among them; photographs without pasted hands give the boxes in real pictures, where those that are not on a real
hand are false (--pictures draws them). The detector runs as the library runs it, from NV21.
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

SCENES = 300
FOUND_OVERLAP = 0.5


def write_nv21(path, bgr):
    luma, pairs = scenes.to_nv21(bgr[: bgr.shape[0] & ~1, : bgr.shape[1] & ~1])
    with open(path, "wb") as out:
        out.write(np.array([luma.shape[1], luma.shape[0]], "<i4").tobytes())
        out.write(np.maximum(luma, 1).tobytes())
        out.write(pairs.tobytes())


def real_photographs(data):
    """Twenty photographs without pasted hands: the measuring set's people, the clean photographs, the left views of
    the stereo scenes and a held-out background."""
    paths = sorted(data.glob("people/*/image.jpg")) + sorted(data.glob("photos/*.png")) + sorted(
        data.glob("stereo/*/left.png"))
    held_out = [p for i, p in enumerate(sorted((data / "train" / "backgrounds").glob("*.jpg")))
                if i % scenes.HELD_OUT_EVERY == 2]
    return (paths + held_out)[:20]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", type=pathlib.Path, help="the shared data folder, with train/, people/, photos/")
    parser.add_argument("checker")
    parser.add_argument("weights", nargs="?", default="-")
    parser.add_argument("--pictures", type=pathlib.Path)
    args = parser.parse_args()
    train = args.data / "train"
    maker = scenes.Scenes(scenes.load_hands(train, True),
                          [p for p in scenes.load_photos(train, True) if p[1] is None],
                          scenes.load_faces(train, True), seed=1234)
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        pictures, truths = [], []
        for index in range(SCENES):
            picture, boxes = maker.make()
            pictures.append(picture)
            truths.append(boxes)
            write_nv21(folder / f"scene{index}.nv21", picture)
        found = detect([args.checker, args.weights], [folder / f"scene{i}.nv21" for i in range(SCENES)])
        hands = sum(len(t) for t in truths)
        hits = false_hands = 0
        for index, (truth, hands_found) in enumerate(zip(truths, found)):
            matched = [any(overlap(t, f[:4]) >= FOUND_OVERLAP for f in hands_found) for t in truth]
            hits += sum(matched)
            false_hands += sum(not any(overlap(t, f[:4]) >= FOUND_OVERLAP for t in truth) for f in hands_found)
            if args.pictures and index < 40:
                draw(args.pictures / f"scene{index}.jpg", pictures[index], truth, hands_found)
        print(f"held-out hands found: {hits} of {hands} ({100 * hits / hands:.1f} %); "
              f"false hands in those {SCENES} scenes: {false_hands}")

        photos = real_photographs(args.data)
        for index, path in enumerate(photos):
            write_nv21(folder / f"photo{index}.nv21", cv2.imread(str(path)))
        found = detect([args.checker, args.weights], [folder / f"photo{i}.nv21" for i in range(len(photos))])
        print(f"boxes in {len(photos)} real photographs, to be looked at (some hold real hands): "
              f"{sum(map(len, found))}")
        for index, (path, hands_found) in enumerate(zip(photos, found)):
            if hands_found:
                print(f"  {path.relative_to(args.data)}: {len(hands_found)}")
            if args.pictures:
                draw(args.pictures / f"photo{index}_{path.parent.name}_{path.stem}.jpg", cv2.imread(str(path)), [],
                     hands_found)


def draw(path, picture, truth, found):
    path.parent.mkdir(parents=True, exist_ok=True)
    image = picture.copy()
    for box in truth:
        cv2.rectangle(image, tuple(map(int, box[:2])), tuple(map(int, box[2:4])), (0, 255, 0), 2)
    for box in found:
        cv2.rectangle(image, tuple(map(int, box[:2])), tuple(map(int, box[2:4])), (0, 0, 255), 2)
        cv2.putText(image, f"{box[4]:.2f}", (int(box[0]), int(box[1]) + 14), cv2.FONT_HERSHEY_SIMPLEX, 0.5,
                    (0, 0, 255), 1)
    cv2.imwrite(str(path), image)


if __name__ == "__main__":
    main()
