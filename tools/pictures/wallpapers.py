"""Debian's plasma-workspace-wallpapers (LGPL-3), in /usr/share/wallpapers: pictures without people."""
import numpy as np

# The wallpapers that are photographs; the others are drawn.
PHOTOGRAPHS = ("BytheWater", "ColdRipple", "ColorfulCups", "DarkestHour", "EveningGlow", "FallenLeaf", "Grey", "Kite",
               "OneStandsOut", "Path", "summer_1am")


def wallpaper_paths(folder, names=None):
    """The largest picture of each wallpaper named, or of every wallpaper in the folder."""
    def area(path):
        return np.prod([int(side) for side in path.stem.split("x")]) if "x" in path.stem else 0
    names = names if names is not None else sorted(p.name for p in folder.iterdir() if p.is_dir())
    found = [sorted((folder / name / "contents" / "images").glob("*.[jp][pn]g")) for name in names]
    return [max(paths, key=area) for paths in found if paths]
