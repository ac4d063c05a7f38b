#!/usr/bin/python3
"""Trains the hand mask net and writes its weights.

    tools/hand_mask_net/train.py <data folder>/train data/segment/hand_mask.bin

The net sees what the library gives it: the crop around a detected hand, a quarter wider and higher than the box,
taken from the half-size working picture, stretched to 288 x 288, as planes B, G, R less 128. It gives two planes of
scores, the background's first. The output holds its weights as little-endian floats, batch normalisation folded in,
in the order that tools/hand_mask_net/main.cpp reads them. See docs/models.md.
"""
import argparse
import pathlib
import sys
import time

import cv2
import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

sys.path.insert(0, str(pathlib.Path(__file__).parent.parent / "hand_net"))
import scenes  # noqa: E402

SIDE = 288
MARGIN = 0.125  # of the box's side, on each side
# (input taken from, output channels, stride) of the 3 x 3 convolutions, each followed by a ReLU. The decoder's layers
# take the previous output doubled in size (nearest) beside an encoder output of that size.
ENCODER = [(3, 16, 2), (16, 32, 2), (32, 64, 2), (64, 64, 2), (64, 64, 1)]
DECODER = [(64 + 64, 32), (32 + 32, 24)]
FINE = (24 + 16, 16)  # a 1 x 1 convolution at half size, then a 2 x 2 transposed convolution to two planes


class HandMaskNet(nn.Module):
    def __init__(self):
        super().__init__()
        block = lambda i, o, k, s: nn.Sequential(nn.Conv2d(i, o, k, s, k // 2, bias=False), nn.BatchNorm2d(o), nn.ReLU())
        self.encoder = nn.ModuleList(block(i, o, 3, s) for i, o, s in ENCODER)
        self.decoder = nn.ModuleList(block(i, o, 3, 1) for i, o in DECODER)
        self.fine = block(*FINE, 1, 1)
        self.out = nn.ConvTranspose2d(FINE[1], 2, 2, 2)

    def forward(self, x):
        features = []
        for layer in self.encoder:
            x = layer(x)
            features.append(x)
        skips = [features[2], features[1], features[0]]
        for layer, skip in zip(list(self.decoder) + [self.fine], skips):
            x = layer(torch.cat([F.interpolate(x, scale_factor=2, mode="nearest"), skip], 1))
        return self.out(x)

    def folded_weights(self):
        values = []
        for block in list(self.encoder) + list(self.decoder) + [self.fine]:
            weight, bias = scenes.fold_batch_norm(block[0], block[1])
            values += [weight.flatten(), bias]
        # The engine's transposed convolution holds its filters by output channel first.
        values += [self.out.weight.permute(1, 0, 2, 3).flatten(), self.out.bias]
        return torch.cat([v.detach().flatten() for v in values]).numpy().astype("<f4")


def library_crop(picture, box, rng):
    """The net's input as the library prepares it around a detected box, which is off by a little."""
    height, width = picture.shape[:2]
    left, top, right, bottom = box
    side_x, side_y = right - left, bottom - top
    jitter = rng.normal(0, 0.06, 4) * np.array([side_x, side_y, side_x, side_y])
    left, top, right, bottom = np.array(box, np.float64) + jitter
    dx, dy = (right - left) * MARGIN, (bottom - top) * MARGIN
    crop = np.array([max(left - dx, 0), max(top - dy, 0), min(right + dx, width - 1), min(bottom + dy, height - 1)])
    crop = (crop / 2).astype(int)  # the library works on the half-size picture
    if crop[2] - crop[0] < 8 or crop[3] - crop[1] < 8:
        return None
    half = cv2.resize(picture, (width // 2, height // 2), interpolation=cv2.INTER_AREA)
    part = half[crop[1]:crop[3], crop[0]:crop[2]]
    luma, pairs = scenes.to_nv21(part[: part.shape[0] & ~1, : part.shape[1] & ~1])
    ycrcb = np.dstack([luma, cv2.resize(pairs, luma.shape[::-1], interpolation=cv2.INTER_NEAREST)])
    bgr = cv2.cvtColor(ycrcb, cv2.COLOR_YCrCb2BGR)
    grow = SIDE > bgr.shape[0] or SIDE > bgr.shape[1]
    image = cv2.resize(bgr, (SIDE, SIDE), interpolation=cv2.INTER_LINEAR if grow else cv2.INTER_AREA)
    return image, crop * 2


def make_batch(task):
    folder, seed, count, held_out = task
    cv2.setNumThreads(1)
    maker = scenes.scene_maker(folder, held_out, seed)
    rng = np.random.default_rng(seed + 1)
    images, masks = [], []
    while len(images) < count:
        picture, boxes, cover = maker.make(with_cover=True)
        for box in boxes:
            made = library_crop(picture, box, rng)
            if made is None:
                continue
            image, (left, top, right, bottom) = made
            images.append(image)
            mask = cv2.resize(cover[top:bottom, left:right], (SIDE, SIDE), interpolation=cv2.INTER_LINEAR)
            masks.append((mask > 0.5).astype(np.uint8))
    return np.stack(images[:count]), np.stack(masks[:count])


def make_crops(folder, count, seed, held_out=False, processes=4):
    parts = scenes.make_in_chunks(make_batch, folder, count, seed, held_out, 200, processes)
    return np.concatenate([p[0] for p in parts]), np.concatenate([p[1] for p in parts])


def as_input(images):
    return torch.from_numpy(images).permute(0, 3, 1, 2).float() - 128


def overlap(net, images, masks):
    """Intersection over union of the hand (probability above one half) against the truth, per crop."""
    net.eval()
    values = []
    with torch.no_grad():
        for start in range(0, len(images), 32):
            scores = net(as_input(images[start:start + 32]))
            found = (scores[:, 1] > scores[:, 0]).numpy()
            truth = masks[start:start + 32] > 0
            values += list((found & truth).sum((1, 2)) / np.maximum((found | truth).sum((1, 2)), 1))
    return np.array(values)


def overlap_loss(scores, target):
    """One less the soft intersection over union of the hand's probability with the truth, averaged over the crops."""
    probability = torch.softmax(scores, 1)[:, 1]
    truth = target.float()
    intersection = (probability * truth).sum((1, 2))
    union = (probability + truth - probability * truth).sum((1, 2))
    return (1 - (intersection + 1) / (union + 1)).mean()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", type=pathlib.Path, help="the training folder: hands/, backgrounds/, people/, faces/")
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--crops", type=int, default=6000)
    parser.add_argument("--epochs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=11)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--overlap-loss", action="store_true",
                        help="add one less the soft overlap of the hand, the figure that masks are judged by")
    args = parser.parse_args()
    rng = scenes.start_training(args.seed, args.threads)

    started = time.time()
    images, masks = make_crops(args.data, args.crops, args.seed)
    held_images, held_masks = make_crops(args.data, 300, args.seed + 1, held_out=True)
    print(f"{len(images)} crops in {time.time() - started:.0f} s", flush=True)

    net = HandMaskNet()
    batch = 16
    steps = args.epochs * (len(images) // batch)
    optimiser = torch.optim.AdamW(net.parameters(), lr=2e-3, weight_decay=1e-4)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, max_lr=2e-3, total_steps=steps, pct_start=0.1)
    for epoch in range(args.epochs):
        net.train()
        order = rng.permutation(len(images))
        total = 0.0
        for start in range(0, len(order) - batch + 1, batch):
            picked = np.sort(order[start:start + batch])
            inputs = as_input(images[picked])
            if rng.random() < 0.5:  # the crops come upright, but not always: a hand may point anywhere
                inputs, target = inputs.flip(3), torch.from_numpy(masks[picked]).long().flip(2)
            else:
                target = torch.from_numpy(masks[picked]).long()
            scores = net(inputs)
            loss = F.cross_entropy(scores, target)
            if args.overlap_loss:
                loss = loss + overlap_loss(scores, target)
            optimiser.zero_grad()
            loss.backward()
            optimiser.step()
            schedule.step()
            total += float(loss)
        held = overlap(net, held_images, held_masks)
        print(f"epoch {epoch}: loss {total / (len(order) // batch):.4f}, held-out overlap median {np.median(held):.3f} "
              f"mean {held.mean():.3f}, {time.time() - started:.0f} s", flush=True)
        args.output.parent.mkdir(parents=True, exist_ok=True)
        net.folded_weights().tofile(args.output)


if __name__ == "__main__":
    main()
