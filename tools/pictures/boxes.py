"""What the measuring scripts share: running a check program on picture files, and the overlap of two boxes."""
import subprocess


def detect(command, paths):
    """The boxes that `command` (a check program and its leading arguments) prints for each picture, as tuples of
    left, top, right, bottom and a fifth value (a score or a code)."""
    lines = subprocess.run([*command, *map(str, paths)], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in lines.splitlines():
        name, *values = line.split()
        found[name] = [tuple(map(float, values[i:i + 5])) for i in range(0, len(values), 5)]
    return [found.get(str(p), []) for p in paths]


def overlap(a, b):
    """Intersection over union of two boxes given as left, top, right, bottom."""
    width = min(a[2], b[2]) - max(a[0], b[0])
    height = min(a[3], b[3]) - max(a[1], b[1])
    if width <= 0 or height <= 0:
        return 0.0
    area = lambda box: (box[2] - box[0]) * (box[3] - box[1])
    return width * height / (area(a) + area(b) - width * height)
