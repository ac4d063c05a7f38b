#!/usr/bin/python3
"""Trains the body detector's head on the frozen encoder of the portrait net. See docs/models.md.

The output is little-endian floats: the weights and then the bias of each convolution, in the order of main.cpp.
"""
import argparse
import json
import pathlib

import cv2
import numpy as np
import torch
import torch.nn.functional as F
from torch import nn

import scenes

ENCODER_OUTPUTS = (157, 167)  # the source's tensors, both at stride 16
FEATURES, WIDTH = 160, 48
UNIT_SIZE = 100  # pixels: the size that a predicted 0 stands for
HEADS = ((32, 90, np.inf), (16, 24, 130))  # stride, and the range of a box's longer side, in pixels
BATCH = 32
HARD_POOL = 256  # the hardest scenes without people, chosen again every CHECK_EVERY steps
CHECK_EVERY = 250


class Encoder:
    def __init__(self, path):
        self.net = json.loads(path.read_text())
        self.constants = {i: torch.tensor(t["values"], dtype=torch.float32).reshape(t["shape"])
                          for i, t in enumerate(self.net["tensors"]) if t["values"]}

    def convolve(self, op, x, depthwise):
        weights, bias = (self.constants[i] for i in op["inputs"][1:])
        weights = weights.permute(3, 0, 1, 2) if depthwise else weights.permute(0, 3, 1, 2)
        pad = max(weights.shape[2] - op["stride"], 0) if op["same"] else 0
        if pad % 2:
            x, pad = F.pad(x, [pad // 2, pad - pad // 2] * 2), 0
        return F.conv2d(x, weights, bias, op["stride"], pad // 2, groups=x.shape[1] if depthwise else 1)

    def __call__(self, images):
        made = {self.net["input"]: torch.from_numpy(np.stack(images)).permute(0, 3, 1, 2) / 255}
        plain = {0: torch.add, 1: lambda x: x.mean((2, 3), True), 14: torch.sigmoid, 18: torch.mul, 19: F.relu, 117: F.hardswish}
        for op in self.net["operators"]:
            if op["code"] in plain:
                made[op["output"]] = plain[op["code"]](*(made[i] for i in op["inputs"]))
            else:
                made[op["output"]] = self.convolve(op, made[op["inputs"][0]], op["code"] == 4)
            if op["output"] == ENCODER_OUTPUTS[-1]:
                return torch.cat([made[i] for i in ENCODER_OUTPUTS], 1)


def pointwise(inputs):
    return [nn.Conv2d(inputs, WIDTH, 1, bias=False), nn.BatchNorm2d(WIDTH), nn.ReLU()]


def block(stride=1):
    return [nn.Conv2d(WIDTH, WIDTH, 3, stride, 1, groups=WIDTH, bias=False), *pointwise(WIDTH)]


class Head(nn.Module):
    """One box for each cell of both grids: x, y, width, height, objectness."""

    def __init__(self):
        super().__init__()
        self.fine = nn.Sequential(*pointwise(FEATURES), *block(), *block())
        self.coarse = nn.Sequential(*block(2), *block(), *block(), *block())
        self.coarse_boxes = nn.Conv2d(WIDTH, 5, 1)
        self.merged = nn.Sequential(*block())
        self.fine_boxes = nn.Conv2d(WIDTH, 5, 1)
        for layer in (self.coarse_boxes, self.fine_boxes):
            layer.bias.data[4] = -4

    def forward(self, features):
        fine = self.fine(features)
        coarse = self.coarse(fine)
        return self.coarse_boxes(coarse), self.fine_boxes(self.merged(fine + F.interpolate(coarse, scale_factor=2.0)))

    def export(self):
        layers = [m for m in self.modules() if isinstance(m, (nn.Conv2d, nn.BatchNorm2d))]
        values = []
        for layer, after in zip(layers, layers[1:] + [None]):
            if isinstance(layer, nn.Conv2d):
                layer = nn.utils.fuse_conv_bn_eval(layer, after) if isinstance(after, nn.BatchNorm2d) else layer
                values += [layer.weight.flatten(), torch.zeros(layer.out_channels) if layer.bias is None else layer.bias]
        return torch.cat(values).detach().numpy().astype("<f4").tobytes()


def targets(boxes, stride, shortest, longest):
    """For each cell: the centre within it, the log size, whether it must fire, and whether it learns that box.

    The cells around a centre learn the box too, and may fire or not."""
    grid = scenes.SIDE // stride
    cells = np.zeros((6, grid, grid), np.float32)
    for reach in (0.95, 0.5):
        for left, top, width, height in sorted(boxes, key=lambda box: box[2] * box[3]):
            if not shortest <= max(width, height) <= longest:
                continue
            x, y = (left + width / 2) / stride + 1e-3, (top + height / 2) / stride + 1e-3
            for row in np.flatnonzero(abs(np.arange(grid) + 0.5 - y) <= reach):
                for column in np.flatnonzero(abs(np.arange(grid) + 0.5 - x) <= reach):
                    size = np.log([width / UNIT_SIZE, height / UNIT_SIZE])
                    cells[:, row, column] = (*np.clip([x - column, y - row], 0, 1), *size, reach == 0.5, 1)
    return cells


def encode(encoder, source, count, people=True):
    features = torch.empty(count, FEATURES, 16, 16, dtype=torch.float16, memory_format=torch.channels_last)
    boxes = []
    for start in range(0, count, 8):
        images, found = zip(*(source.make(people) for _ in range(min(8, count - start))))
        features[start:start + 8] = encoder(images)
        boxes += found
    return features, [torch.from_numpy(np.stack([targets(b, *head) for b in boxes])) for head in HEADS]


def loss_of(predicted, wanted):
    fires, learns = wanted[:, 4], wanted[:, 5]
    objectness = F.binary_cross_entropy_with_logits(predicted[:, 4], fires, 2 * fires + 1 - learns, reduction="sum")
    error = (predicted[:, :2].sigmoid() - wanted[:, :2]).abs().sum(1) / 2 + 2 * (predicted[:, 2:4] - wanted[:, 2:4]).abs().sum(1)
    return (objectness + (error * (learns + fires) / 2).sum()) / len(wanted)


def hardest(head, features, count):
    """The scenes without people in which the head's strongest objectness is highest."""
    strongest = []
    with torch.no_grad():
        for start in range(0, len(features), 256):
            outputs = head.eval()(features[start:start + 256].float())
            strongest.append(torch.stack([output[:, 4].amax((1, 2)) for output in outputs]).amax(0))
    return torch.cat(strongest).topk(count).indices


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("data", type=pathlib.Path, help="a folder with people/ and backgrounds/")
    parser.add_argument("source", type=pathlib.Path, help="the portrait net, from export_tflite")
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--wallpapers", type=pathlib.Path, help="Debian's /usr/share/wallpapers, for more pictures "
                        "without people (package plasma-workspace-wallpapers)")
    parser.add_argument("--scenes", type=int, default=8000)
    parser.add_argument("--steps", type=int, default=3000)
    parser.add_argument("--empty", type=int, default=0, help="scenes without people, for mining the hard ones")
    parser.add_argument("--hard-batch", type=int, default=8, help="mined scenes added to each batch")
    parser.add_argument("--shapes", type=float, default=0.0, help="share of pasted persons that become shapes")
    parser.add_argument("--dropout", type=float, default=0.05, help="of the encoder's channels")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    cv2.setNumThreads(1)

    encoder = Encoder(args.source)
    scenes_of = lambda held_out: scenes.Scenes(*scenes.load(args.data, held_out, args.wallpapers), args.seed, args.shapes)
    checks, check_targets = encode(encoder, scenes_of(True), 256)
    print("encoding the scenes", flush=True)
    source = scenes_of(False)
    features, wanted = encode(encoder, source, args.scenes)
    if args.empty:
        empty, nobody = encode(encoder, source, args.empty, people=False)
        hard = torch.arange(min(HARD_POOL, args.empty))

    head = Head().to(memory_format=torch.channels_last)
    optimiser = torch.optim.AdamW(head.parameters(), weight_decay=0.1)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, 1e-2, total_steps=args.steps, pct_start=0.1)
    for step in range(1, args.steps + 1):
        batch = torch.randint(args.scenes, (BATCH,))
        inputs, truths = features[batch], [w[batch] for w in wanted]
        if args.empty:
            hard_batch = hard[torch.randint(len(hard), (args.hard_batch,))]
            inputs = torch.cat([inputs, empty[hard_batch]])
            truths = [torch.cat([t, n[hard_batch]]) for t, n in zip(truths, nobody)]
        predicted = head.train()(F.dropout2d(inputs.float(), args.dropout))
        loss = sum(loss_of(p, t) for p, t in zip(predicted, truths))
        optimiser.zero_grad()
        loss.backward()
        optimiser.step()
        schedule.step()
        if step % CHECK_EVERY == 0 or step == args.steps:
            with torch.no_grad():
                held_out = sum(map(loss_of, head.eval()(checks.float()), check_targets))
            if args.empty:
                hard = hardest(head, empty, len(hard))
            print(f"step {step}: loss {loss:.2f}, held out {held_out:.2f}", flush=True)
            args.output.write_bytes(head.export())


if __name__ == "__main__":
    main()
