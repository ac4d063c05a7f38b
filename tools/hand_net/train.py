#!/usr/bin/python3
"""Trains the hand detector's net (its topology is fixed by the library) and writes its 157,742 weights.

    tools/hand_net/train.py <data folder>/train data/hand/detector.bin

The output holds the weights as little-endian floats, batch normalisation folded in, in the order that the detector
reads them: for each convolution its filters (by filter, input channel, kernel row and column), then its biases.
See docs/models.md.
"""
import argparse
import pathlib
import sys
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import scenes  # noqa: E402

GRID = 13
ANCHORS = torch.tensor([[0.118, 0.144], [0.142, 0.198], [0.161, 0.269], [0.208, 0.240], [0.212, 0.343],
                        [0.303, 0.438], [0.353, 0.210], [0.399, 0.618], [0.491, 0.340]])
VALUES = 6  # x, y, w, h, objectness, the one class
LAYERS = [  # (filters, kernel), None for a 2 x 2 max-pool; the last convolution has neither normalisation nor leak
    (8, 3), None, (16, 3), None, (24, 3), None, (32, 3), (64, 3), (32, 1), (64, 3), None, (96, 3), (48, 1), (96, 3),
    (len(ANCHORS) * VALUES, 1)]
WEIGHT_COUNT = 157742
IGNORE_OVERLAP = 0.4  # a prediction that overlaps a hand this much is left alone: the detector suppresses it anyway
REPORTED = 0.7  # the detector's score threshold


class HandNet(nn.Module):
    """Without normalisation, its convolutions have biases: it then starts from folded weights."""

    def __init__(self, normalised=True):
        super().__init__()
        self.layers = nn.ModuleList()
        channels = 3
        for index, layer in enumerate(LAYERS):
            if layer is None:
                self.layers.append(nn.MaxPool2d(2))
                continue
            filters, kernel = layer
            last = index == len(LAYERS) - 1
            conv = nn.Conv2d(channels, filters, kernel, padding=kernel // 2, bias=last or not normalised)
            norm = nn.BatchNorm2d(filters) if normalised else nn.Identity()
            self.layers.append(conv if last else nn.Sequential(conv, norm, nn.LeakyReLU(0.1)))
            channels = filters
        with torch.no_grad():  # start with few hands everywhere rather than half a hand in every slot
            self.layers[-1].bias.view(len(ANCHORS), VALUES)[:, 4] = -5

    def forward(self, x):
        for layer in self.layers:
            x = layer(x)
        return x

    def folded_weights(self):
        values = []
        for layer in self.layers:
            if isinstance(layer, nn.MaxPool2d):
                continue
            if isinstance(layer, nn.Conv2d) or isinstance(layer[1], nn.Identity):
                conv = layer if isinstance(layer, nn.Conv2d) else layer[0]
                weight, bias = conv.weight, conv.bias
            else:
                weight, bias = scenes.fold_batch_norm(layer[0], layer[1])
            values += [weight.detach().flatten(), bias.detach().flatten()]
        return torch.cat(values).numpy().astype("<f4")

    def load_folded(self, values):
        cursor = 0
        with torch.no_grad():
            for layer in self.layers:
                if isinstance(layer, nn.MaxPool2d):
                    continue
                conv = layer if isinstance(layer, nn.Conv2d) else layer[0]
                for tensor in (conv.weight, conv.bias):
                    tensor.copy_(torch.from_numpy(values[cursor:cursor + tensor.numel()].copy()).view_as(tensor))
                    cursor += tensor.numel()
        assert cursor == WEIGHT_COUNT


def make_batch(task):
    """Scenes of one seed, as network inputs and hand boxes in input units (cx, cy, w, h)."""
    folder, seed, count, held_out, heads, even_scales, wallpaper_folder, near_people = task
    scenes.cv2.setNumThreads(1)
    maker = scenes.scene_maker(folder, held_out, seed, heads, even_scales, wallpaper_folder, near_people)
    images, targets = [], []
    for index in range(count):
        picture, boxes = maker.make(with_hands=index % 5 != 0)
        colour, (sx, sy) = scenes.detector_input(picture)
        height, width = picture.shape[:2]
        images.append(colour)
        targets.append([((l + r) / 2 / width * sx, (t + b) / 2 / height * sy, (r - l) / width * sx,
                         (b - t) / height * sy) for l, t, r, b in boxes])
    return np.stack(images), targets


def make_scenes(folder, count, seed, held_out=False, processes=4, heads=False, even_scales=False,
                wallpaper_folder=None, near_people=False):
    parts = scenes.make_in_chunks(make_batch, folder, count, seed, held_out, 250, processes, heads, even_scales,
                                  wallpaper_folder, near_people)
    return np.concatenate([p[0] for p in parts]), [t for p in parts for t in p[1]]


def box_overlap(a, b):
    """Intersection over union of boxes (..., 4) as (cx, cy, w, h)."""
    low = torch.maximum(a[..., :2] - a[..., 2:] / 2, b[..., :2] - b[..., 2:] / 2)
    high = torch.minimum(a[..., :2] + a[..., 2:] / 2, b[..., :2] + b[..., 2:] / 2)
    intersection = (high - low).clamp(min=0).prod(-1)
    return intersection / (a[..., 2:].prod(-1) + b[..., 2:].prod(-1) - intersection + 1e-9)


def decode(output):
    """(N, 13, 13, 9, 6) raw values and the boxes that the detector decodes from them."""
    raw = output.view(-1, len(ANCHORS), VALUES, GRID, GRID).permute(0, 3, 4, 1, 2)
    cells = torch.arange(GRID, dtype=torch.float32)
    x = (cells[None, None, :, None] + torch.sigmoid(raw[..., 0])) / GRID
    y = (cells[None, :, None, None] + torch.sigmoid(raw[..., 1])) / GRID
    w = torch.exp(raw[..., 2].clamp(max=4)) * ANCHORS[:, 0]
    h = torch.exp(raw[..., 3].clamp(max=4)) * ANCHORS[:, 1]
    return raw, torch.stack([x, y, w, h], -1)


def loss_of(output, targets, hard_negatives=1.0):
    """With `hard_negatives` above 1, a slot that is no hand but would be reported as one weighs that much more."""
    raw, boxes = decode(output)
    objectness_target = torch.zeros(raw.shape[:4])
    ignore = torch.zeros(raw.shape[:4], dtype=torch.bool)
    coordinate_loss = torch.zeros(())
    positives = 0
    for n, hands in enumerate(targets):
        if not hands:
            continue
        truth = torch.tensor(hands, dtype=torch.float32)
        ignore[n] = (box_overlap(boxes[n][..., None, :], truth).amax(-1) > IGNORE_OVERLAP)
        for cx, cy, w, h in hands:
            column, row = min(int(cx * GRID), GRID - 1), min(int(cy * GRID), GRID - 1)
            shape = box_overlap(torch.tensor([0.0, 0.0, w, h]).expand(len(ANCHORS), 4),
                                torch.cat([torch.zeros(len(ANCHORS), 2), ANCHORS], 1))
            anchor = int(shape.argmax())
            value = raw[n, row, column, anchor]
            want = torch.tensor([cx * GRID - column, cy * GRID - row]).clamp(0.01, 0.99)
            scale = 2 - w * h  # small hands weigh more
            coordinate_loss = coordinate_loss + scale * (
                F.binary_cross_entropy_with_logits(value[:2], want, reduction="sum") +
                ((value[2] - np.log(w / float(ANCHORS[anchor, 0]))) ** 2 +
                 (value[3] - np.log(h / float(ANCHORS[anchor, 1]))) ** 2) * 2)
            objectness_target[n, row, column, anchor] = 1
            positives += 1
    negative = (~ignore).float()
    if hard_negatives != 1.0:
        negative = negative * torch.where(torch.sigmoid(raw[..., 4].detach()) > REPORTED, hard_negatives, 1.0)
    weight = torch.where(objectness_target > 0, torch.full_like(objectness_target, 4.0), negative)
    objectness_loss = F.binary_cross_entropy_with_logits(raw[..., 4], objectness_target, weight=weight,
                                                         reduction="sum")
    return (objectness_loss + coordinate_loss) / len(targets), positives


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", type=pathlib.Path, help="the training folder: hands/, backgrounds/, people/, faces/")
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--scenes", type=int, default=12000)
    parser.add_argument("--epochs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--initial", type=pathlib.Path, help="weights to go on from, at a lower rate")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--heads", action="store_true",
                        help="more faces, heads and shoulders among the things that are not hands")
    parser.add_argument("--hard-negatives", type=float, default=1.0,
                        help="the weight of a slot that is no hand but scores above the detector's threshold")
    parser.add_argument("--wallpapers", type=pathlib.Path,
                        help="Debian's /usr/share/wallpapers (package plasma-workspace-wallpapers): more backgrounds")
    parser.add_argument("--even-scales", action="store_true",
                        help="hand sizes even in their logarithm rather than in themselves: more small hands")
    parser.add_argument("--near-people", action="store_true",
                        help="among the things that are not hands, large heads in colour and bare arms")
    args = parser.parse_args()
    rng = scenes.start_training(args.seed, args.threads)

    started = time.time()
    images, targets = make_scenes(args.data, args.scenes, args.seed, processes=max(args.threads, 4), heads=args.heads,
                                  even_scales=args.even_scales, wallpaper_folder=args.wallpapers,
                                  near_people=args.near_people)
    print(f"{len(images)} scenes in {time.time() - started:.0f} s", flush=True)

    net = HandNet(normalised=args.initial is None)
    rate = 3e-3
    if args.initial:
        net.load_folded(np.fromfile(args.initial, "<f4"))
        rate = 5e-4
    batch = 32
    steps = args.epochs * (len(images) // batch)
    optimiser = torch.optim.AdamW(net.parameters(), lr=rate, weight_decay=1e-4)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, max_lr=rate, total_steps=steps, pct_start=0.1)
    for epoch in range(args.epochs):
        net.train()
        order = rng.permutation(len(images))
        total = 0.0
        for start in range(0, len(order) - batch + 1, batch):
            picked = order[start:start + batch]
            inputs = torch.from_numpy(images[picked]).permute(0, 3, 1, 2).float() / 255
            loss, _ = loss_of(net(inputs), [targets[i] for i in picked], args.hard_negatives)
            optimiser.zero_grad()
            loss.backward()
            optimiser.step()
            schedule.step()
            total += float(loss)
        print(f"epoch {epoch}: loss {total / (len(order) // batch):.3f}, {time.time() - started:.0f} s", flush=True)
        net.eval()
        weights = net.folded_weights()
        assert weights.size == WEIGHT_COUNT, weights.size
        args.output.parent.mkdir(parents=True, exist_ok=True)
        weights.tofile(args.output)


if __name__ == "__main__":
    main()
