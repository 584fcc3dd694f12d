#!/usr/bin/env python3
"""Checks that no unit of modules/ includes a unit of a floor above its own.

The floors, from the bottom: base < settings < titles < data files < loader < stages < driver <
gui (docs/architecture.md, "Folders and floors"). A unit is a source file without its extension
(modules/dat/dat_node.hpp and .cpp are one unit); it may include units of its own floor and of the
floors below, never one above. Each #include "..." of modules/ is resolved to the file it names
(from the including file's folder, else from the source root; a header the build writes from a
".in" file resolves to that file) and judged by the floors of the two units.

A unit takes its floor from FLOORS below: the first pattern that its path under modules/ matches.
A new file in a folder takes the folder's floor; a new file in modules/ itself, or in a new
folder, has none until FLOORS gives it one, and the check says so.

  scripts/check-floors.py [--root FOLDER]

--root checks the modules/ of another source tree (default: the tree this script is in).
Exit status 0 when every include keeps to the floors; 1 when one goes upward, one names no file
of the tree, or a file has no floor; 2 on a usage error.
"""

import argparse
import fnmatch
import pathlib
import re
import sys

FLOOR_ORDER = ["base", "settings", "titles", "data files", "loader", "stages", "driver", "gui"]

# (pattern of the path under modules/, floor); the first match wins, so a folder's exceptions
# come before the folder. "folder/*" covers the folder at any depth; a pattern without "/" names
# files of modules/ itself.
FLOORS = [
    ("base/*", "base"),
    ("gui/*", "gui"),
    # The settings: the run options record, the program's constants and tables, the settings
    # files and what reading them needs.
    ("config/*", "settings"),
    ("catalogues.*", "settings"),
    ("constants.*", "settings"),
    ("download.*", "settings"),
    ("lazy_libraries.*", "settings"),
    ("name_edits.*", "settings"),
    ("number_texts.*", "settings"),
    ("regex_cache.*", "settings"),
    ("regex_table.*", "settings"),
    ("stats_record.*", "settings"),
    ("user_input.*", "settings"),
    ("version.*", "settings"),
    # The title records, the readers and the name analysis: one floor, as a record's constructor
    # works out its names through TitleTools.
    ("dat/*", "titles"),
    ("quick_lookup.*", "titles"),
    ("title_*", "titles"),
    ("titletools.*", "titles"),
    ("trace_tools.*", "titles"),
    # The data files of a system and what loading reports with.
    ("clone_lists/clone_list.*", "data files"),
    ("clone_lists/update_clone_list_metadata.*", "data files"),
    ("data_files.*", "data files"),
    ("progress_bar.*", "data files"),
    ("stats.*", "data files"),
    # Loading one DAT: opening it, driving the readers, building and grouping the records.
    ("loading/*", "loader"),
    # The stages and the writer.
    ("clone_lists/*", "stages"),
    ("title_selection/*", "stages"),
    ("output.*", "stages"),
    ("output_names.*", "stages"),
    ("report.*", "stages"),
    # The run driver and the command line.
    ("input.*", "driver"),
    ("run_driver.*", "driver"),
]

SOURCE_SUFFIXES = (".hpp.in", ".hpp", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def unit_of(relative):
    """The unit of a path under modules/: the path without its source suffix."""
    for suffix in SOURCE_SUFFIXES:
        if relative.endswith(suffix):
            return relative[: -len(suffix)]
    return relative


def floor_of(relative):
    """The floor of a path under modules/, or None when FLOORS gives it none."""
    for pattern, floor in FLOORS:
        # A pattern without a folder names files of modules/ itself, not of its folders.
        if "/" in pattern or "/" not in relative:
            if fnmatch.fnmatchcase(relative, pattern):
                return floor
    return None


def resolve(root, including, name):
    """The path under modules/ of the file that `#include "name"` in `including` names, or None."""
    modules = root / "modules"
    # As the compiler looks: beside the including file first, then from the source root.
    candidates = [including.parent / name, root / name]
    for candidate in candidates:
        for path in (candidate, candidate.with_name(candidate.name + ".in")):
            if path.is_file():
                try:
                    relative = path.resolve().relative_to(modules.resolve())
                except ValueError:
                    return None
                return relative.as_posix()
    return None


def source_files(modules):
    """The C++ sources of `modules`, in path order."""
    return sorted(
        path for path in modules.rglob("*") if path.is_file() and path.name.endswith(SOURCE_SUFFIXES)
    )


def check(root):
    """The problems of the tree at `root`: files without a floor, unresolved and upward includes."""
    modules = root / "modules"
    unfloored, unresolved, upward = [], [], []
    for path in source_files(modules):
        relative = path.relative_to(modules).as_posix()
        own = floor_of(relative)
        if own is None:
            unfloored.append(relative)
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            where = f"modules/{relative}:{number}"
            target = resolve(root, path, match.group(1))
            if target is None:
                unresolved.append(f'{where}: "{match.group(1)}" names no file of modules/')
                continue
            if unit_of(target) == unit_of(relative):
                continue
            theirs = floor_of(target)
            if theirs is None:
                continue  # reported once as a file without a floor
            if FLOOR_ORDER.index(theirs) > FLOOR_ORDER.index(own):
                upward.append(f"{where}: includes modules/{target}: from floor {own} up to floor {theirs}")
    return unfloored, unresolved, upward


def main():
    parser = argparse.ArgumentParser(description="Checks that no unit of modules/ includes upward.")
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent,
                        help="the source tree whose modules/ is checked")
    args = parser.parse_args()
    if not (args.root / "modules").is_dir():
        parser.error(f"{args.root} has no modules/ folder")

    unfloored, unresolved, upward = check(args.root)
    for relative in unfloored:
        print(f"modules/{relative}: has no floor: give it one in FLOORS of scripts/check-floors.py "
              "(and in docs/architecture.md's floors)")
    for text in unresolved:
        print(text)
    for text in upward:
        print(text)
    if upward:
        print(f"\n{len(upward)} include(s) go upward. A unit may include units of its own floor and of the "
              f"floors below ({' < '.join(FLOOR_ORDER)}): move the unit to the floor it belongs to, or "
              "move what it needs down (docs/architecture.md, \"Folders and floors\").")
    if unfloored or unresolved or upward:
        return 1
    print(f"Every include of modules/ keeps to the floors ({' < '.join(FLOOR_ORDER)}).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
