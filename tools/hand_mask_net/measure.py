#!/usr/bin/python3
"""Measures the library's hand segmentation net on held-out hands pasted on held-out photographs.

    tools/hand_mask_net/measure.py <data folder>/train build/release/bin/check_hand_mask [WEIGHTS.bin]

The crops are made as the library makes them around a detected hand. The overlap (intersection over union) of the
mask with the truth is given where the mask is at least 128, and where it is above 220, the level at which the portrait
mask takes the hand. With the weights that the library was built with, the torch net's masks are compared too.
"""
import argparse
import pathlib
import subprocess
import sys
import tempfile

import numpy as np
import torch

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import train  # noqa: E402

CROPS = 300


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", type=pathlib.Path)
    parser.add_argument("checker")
    parser.add_argument("weights", nargs="?", type=pathlib.Path)
    args = parser.parse_args()
    images, truths = train.make_crops(args.data, CROPS, seed=4321, held_out=True)
    with tempfile.TemporaryDirectory() as folder:
        paths = [pathlib.Path(folder) / f"crop{i}.bgr" for i in range(len(images))]
        for path, image in zip(paths, images):
            path.write_bytes(np.ascontiguousarray(image).tobytes())
        subprocess.run([args.checker, *map(str, paths)], check=True)
        masks = np.stack([np.fromfile(f"{p}.mask", np.uint8).reshape(train.SIDE, train.SIDE) for p in paths])
    truths = truths > 0
    for level in (128, 221):
        found = masks >= level
        overlap = (found & truths).sum((1, 2)) / np.maximum((found | truths).sum((1, 2)), 1)
        print(f"mask at least {level}: overlap median {np.median(overlap):.3f}, mean {overlap.mean():.3f}, "
              f"at least 0.8 in {100 * np.mean(overlap >= 0.8):.0f} % of {len(images)} crops")
    if args.weights:
        net = train.HandMaskNet()
        load(net, np.fromfile(args.weights, "<f4"))
        with torch.no_grad():
            scores = net(train.as_input(images[:16]))
        probability = torch.softmax(scores, 1)[:, 1].numpy()
        low, high = probability.min((1, 2), keepdims=True), probability.max((1, 2), keepdims=True)
        expected = (probability - low) * (255 / np.maximum(high - low, 1e-9))
        print(f"largest difference from the torch net: {np.abs(expected - masks[:16]).max():.1f} of 255")


def load(net, values):
    """The folded weights back into a net without normalisation (its norms become identities)."""
    cursor = 0

    def take(tensor):
        nonlocal cursor
        count = tensor.numel()
        tensor.copy_(torch.from_numpy(values[cursor:cursor + count].copy()).view_as(tensor))
        cursor += count

    with torch.no_grad():
        for block in list(net.encoder) + list(net.decoder) + [net.fine]:
            conv, norm = block[0], block[1]
            take(conv.weight)
            take(norm.bias)
            norm.weight.fill_(1)
            norm.running_mean.zero_()
            norm.running_var.fill_(1 - norm.eps)
        out = torch.empty(net.out.weight.permute(1, 0, 2, 3).shape)
        take(out)
        net.out.weight.copy_(out.permute(1, 0, 2, 3))
        take(net.out.bias)
    net.eval()
    assert cursor == len(values)


if __name__ == "__main__":
    main()
