#!/usr/bin/env python3
"""Checks that the project's layers depend downward only.

  check-layers.py includes ROOT
      every source of a layer folder includes only from the folders that
      layer may use, and its CMake library links only their libraries;
  check-layers.py symbols LIBRARY.a LAYER
      the library's object files take no symbol from a layer it may not use
      (checked by class name) nor from Qt's widget module.

Prints each breach and exits 1 when there is one.
"""
import os
import re
import subprocess
import sys

# Each layer folder, its library and the folders it may include from.
LAYERS = {
    "platform": ("orv_platform", {"platform"}),
    "components/GridTrees": ("orv_gridtrees", {"platform", "components/GridTrees"}),
    "components": ("orv_components", {"platform", "components/GridTrees", "components"}),
    "document": ("orv_document", {"platform", "components/GridTrees", "document"}),
    "views": ("orv_views", {"platform", "components/GridTrees", "components", "document", "views"}),
    # The collaboration service is a listener of the document, beside the views.
    "network": ("orv_network", {"platform", "document", "network"}),
    "app": ("orv_app", {"platform", "components/GridTrees", "components", "document", "views", "network", "app"}),
}
LIBRARY_OF = {folder: library for folder, (library, _) in LAYERS.items()}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LINKS = re.compile(r"target_link_libraries\(\s*(orv_\w+)([^)]*)\)", re.S)


def folder_of(path):
    """The layer folder an include path or a source path belongs to, or None."""
    parts = path.replace("\\", "/").split("/")
    if len(parts) >= 2 and parts[0] == "components" and parts[1] == "GridTrees":
        return "components/GridTrees"
    return parts[0] if parts[0] in LAYERS else None


def sources_of(root, folder):
    base = os.path.join(root, folder)
    for name in sorted(os.listdir(base)):
        path = os.path.join(base, name)
        if os.path.isfile(path) and name.endswith((".h", ".cpp")):
            yield os.path.join(folder, name)
    if folder == "components":
        return
    for sub, dirs, files in os.walk(base):
        if sub == base:
            continue
        rel = os.path.relpath(sub, root)
        if folder_of(rel) != folder:
            continue
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(rel, name)


def check_includes(root):
    breaches = []
    for folder, (library, allowed) in LAYERS.items():
        if not os.path.isdir(os.path.join(root, folder)):
            continue
        for source in sources_of(root, folder):
            with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                used = folder_of(match.group(1))
                if used and used not in allowed:
                    line = text.count("\n", 0, match.start()) + 1
                    breaches.append(f"{source}:{line}: {folder}/ includes {match.group(1)} from {used}/")
        cmake = os.path.join(root, folder, "CMakeLists.txt")
        if os.path.isfile(cmake):
            with open(cmake, encoding="utf-8") as f:
                text = f.read()
            allowed_libraries = {LIBRARY_OF[each] for each in allowed}
            for match in LINKS.finditer(text):
                if match.group(1) != library:
                    continue
                for linked in re.findall(r"\borv_\w+", match.group(2)):
                    if linked in LIBRARY_OF.values() and linked not in allowed_libraries:
                        breaches.append(f"{folder}/CMakeLists.txt: {library} links {linked}")
    return breaches


# Classes each layer defines, by the prefixes of their names; a symbol of
# one of them in a library of a layer that may not use it is a breach.
LAYER_CLASSES = {
    "views": re.compile(r"\bTMainFormViews\b|\bTTimeChart\w*|\bTPropertyEditor\w*"),
    "app": re.compile(r"\bTMainForm\b|\bTMainForm::|\bTDialog\w+|\bTPrint\w+Dialog\b"),
    "components": re.compile(r"\bTFlatMenu\w*|\bTCanvasPanel\w*|\bTCollapsibleToolBar\w*"),
    "components/GridTrees": re.compile(r"\bTBaseGridTree\b|\bTGridStringTree\b|\bTDocumentGridTree\b"),
}
WIDGETS = re.compile(r"\bQ(Widget|MainWindow|Application|Dialog|AbstractScrollArea|Menu|Action|LineEdit|"
                     r"Label|PushButton|ToolBar|StatusBar|Layout|BoxLayout|Style)\b")
# The document object's window layer: a service reaches the document only
# through the document object.
WINDOW_LAYER = re.compile(r"\bTMainFormDocument\b")


def check_symbols(library, layer):
    allowed = LAYERS[layer][1]
    output = subprocess.run(["nm", "-C", "--undefined-only", library], check=True, capture_output=True,
                            text=True).stdout
    symbols = sorted({line.split(" U ", 1)[1].strip() for line in output.splitlines() if " U " in line})
    breaches = []
    for symbol in symbols:
        if WIDGETS.search(symbol):
            breaches.append(f"{library}: takes {symbol} from Qt's widgets")
        for other, pattern in LAYER_CLASSES.items():
            if other not in allowed and pattern.search(symbol):
                breaches.append(f"{library}: takes {symbol} from {other}/")
        if layer == "network" and WINDOW_LAYER.search(symbol):
            breaches.append(f"{library}: takes {symbol} from the window's document layer")
    if not symbols:
        breaches.append(f"{library}: no symbols read (is it the library?)")
    return breaches


def main(argv):
    if len(argv) == 3 and argv[1] == "includes":
        breaches = check_includes(argv[2])
    elif len(argv) == 4 and argv[1] == "symbols" and argv[3] in LAYERS:
        breaches = check_symbols(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for breach in breaches:
        print(breach)
    print(f"{len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
