"""The layers of the tree, as the checks of tools/ read them.

The layers and what each stands on are the `set(QS_LAYER_<folder> <below>...)` lines of
CMakeLists.txt, the same lists that the layer libraries link.
"""
import re
import sys

SOURCE_SUFFIXES = {".h", ".cpp", ".mm"}
LAYER = re.compile(r"^\s*set\(QS_LAYER_(\w+)((?:\s+\w+)*)\s*\)", re.MULTILINE)


def read_layers(root, tool):
    """Each layer's folder with the set of layers it stands on; exits naming the tool when the
    lists are missing."""
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    layers = {name: set(below.split()) for name, below in LAYER.findall(text)}
    if not layers:
        sys.exit(f"{tool}: no QS_LAYER_ lists in CMakeLists.txt")
    return layers


def source_files(folder):
    """The C++ and Objective-C++ files below the folder, in a fixed order."""
    return [path for path in sorted(folder.rglob("*")) if path.suffix in SOURCE_SUFFIXES and path.is_file()]
