#!/usr/bin/env python3
"""Fails when a source file includes something its layer may not see.

The layers, lowest first:
  base, ports       the standard library (and POSIX in base), nothing else of ours but base
  core              devicelink output settings engine audio i18n update session:
                    no toolkit or display/sound-server header, nothing from the layers above
  platform          adapters behind the ports: nothing from ui, dialogs or app
  ui, dialogs       the toolkit layers: neither names a platform class; ui never includes
                    dialogs, and dialogs uses only ui's shared widget kit
  app               the composition root: anything
tools/sim uses only the codec, the outputs and the colour value. Besides, no two units (a header and its
source) of ours may include each other, directly or round a longer loop.

Usage: check_layering.py <repository root>
"""
import pathlib
import re
import sys

CORE = {"devicelink", "output", "settings", "engine", "audio", "i18n", "update", "session"}
LOWEST = {"base", "ports"}
# Headers of other libraries that the portable layers must not see.
FOREIGN = re.compile(r"^(Q[A-Za-z]*|Qt[A-Za-z]*/.*|X11/.*|xcb/.*|pulse/.*|pipewire/.*|spa/.*)$")
# What dialogs may take from ui: the shared widgets and helpers, not the window.
UI_KIT = {"ButtonStyles", "ButtonColorSchemes", "DpiUtils", "Icons", "QtColor", "ScreenFit",
          "SlideAnimation", "StyledButton", "TranslateForm", "UiColors", "UiFonts", "UpdateProgressView", "Shape"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)

def allowed(layer, target_folder, target_unit):
    """Whether a file of layer may include our header target_folder/target_unit."""
    if layer in LOWEST:
        return target_folder in ({"base"} if layer == "base" else LOWEST)
    if layer in CORE:
        return target_folder in LOWEST | CORE
    if layer == "platform":
        return target_folder not in {"ui", "dialogs", "app"}
    if layer == "ui":
        return target_folder not in {"dialogs", "app", "platform"}
    if layer == "dialogs":
        if target_folder == "ui":
            return target_unit in UI_KIT
        return target_folder not in {"app", "platform"}
    if layer == "sim":
        return target_folder in {"devicelink", "output", "base", "ports"} or (
            target_folder, target_unit) == ("settings", "Color")
    return True

def main():
    root = pathlib.Path(sys.argv[1])
    src = root / "src"
    faults = []
    edges = {}
    files = [(p, p.relative_to(src).parts[0]) for p in src.rglob("*") if p.suffix in (".h", ".cpp")]
    files += [(p, "sim") for p in (root / "tools" / "sim").rglob("*") if p.suffix in (".h", ".cpp")]
    for path, layer in files:
        text = path.read_text(encoding="utf-8", errors="replace")
        unit = path.with_suffix("")
        for kind, name in INCLUDE.findall(text):
            if kind == "<":
                if (layer in CORE or layer in LOWEST or layer == "sim") and FOREIGN.match(name):
                    faults.append(f"{path.relative_to(root)}: <{name}> in the portable layer '{layer}'")
                continue
            target = src / name
            parts = pathlib.PurePosixPath(name).parts
            if len(parts) < 2 or not target.exists():
                continue  # a file beside it, or a generated header
            folder, stem = parts[0], pathlib.PurePosixPath(name).stem
            if not allowed(layer, folder, stem):
                faults.append(f"{path.relative_to(root)}: \"{name}\" is above the layer '{layer}'")
            if target.with_suffix("") != unit:
                edges.setdefault(unit, set()).add(target.with_suffix(""))
    faults += [f"units that include each other: {', '.join(str(u.relative_to(src)) for u in group)}"
               for group in loops(edges)]
    for fault in faults:
        print(fault)
    print(f"layering: {len(files)} files checked, {len(faults)} faults")
    return 1 if faults else 0

def loops(edges):
    """The strongly connected groups of more than one unit (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in list(edges):
        if v not in index:
            visit(v)
    return found

if __name__ == "__main__":
    sys.exit(main())
