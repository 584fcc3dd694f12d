#!/usr/bin/env python3
"""Runs pellix as a collector would on DATs built from title-name lists, or on real DATs, and
reports the games that still have more than one parent in the 1G1R DAT, the games left with no
parent of their own, and the plain releases that lost to their labelled editions.

Each names file (one title name per line, as in ../shared/data/names) becomes a Logiqx DAT in
which every name is a title with one made-up ROM; --dats runs on the given DAT files instead
(Logiqx or CLRMamePro), as they are. pellix runs in a program folder of its own with the region
order USA, World, Europe, Japan followed by the other default regions, the language order
English, default options and no clone lists. A game is a name with every parenthesised and
bracketed tag removed, compared in lower case; a game with two or more parents is listed with the
tags in which its parents differ. The columns: the titles, the games, the games with more than
one parent ("multi") and their extra parents, the games with no parent of their own ("lost",
listed with the kept titles whose words are the same once version-like forms are taken out:
the versions of one product that the program rightly takes for one game count here too, as their
names differ outside the tags), and the parents that carry a label of demoteEditions beside a
title of the input with the same tags but the label ("label", listed: a plain release that lost
to its labelled edition).

  scripts/parent-check.py --pellix build/bin/pellix [--names DIR | --dats FILE...] [--systems PATTERN]
                          [--list] [--tags] [--separating] [--keep DIR] [--compare OTHER_PELLIX]

--list prints every game with more than one parent; --tags sums the differing tags over all
systems; --compare runs a second build on the same DATs and lists, both ways, the names that one
build keeps as parents and the other does not, with their count.
--separating lists the tags that alone tell two parents of one game apart.
Exit status 0 whatever it finds; 2 on a usage error; 1 when pellix fails.
"""

import argparse
import collections
import fnmatch
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FIRST_REGIONS = ["USA", "World", "Europe", "Japan"]


def load_version_words():
    """scripts/version-words.py as a module: its base_of and words_of tell which kept titles share
    a lost game's words once the version-like forms are taken out."""
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    spec = importlib.util.spec_from_file_location("version_words", os.path.join(HERE, "version-words.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
TAG = re.compile(r"\s*(\([^()]*\)|\[[^\[\]]*\])")


def game_of(name):
    """The name with every tag removed, spaces collapsed, in lower case."""
    return " ".join(TAG.sub(" ", name).split()).lower()


def tags_of(name):
    return [match.group(1) for match in TAG.finditer(name)]


def dat_names(path):
    """The title names of a real DAT, Logiqx (XML) or CLRMamePro, in their order."""
    text = open(path, encoding="utf-8", errors="replace").read()
    if text.lstrip().startswith("<"):
        return [element.get("name") for element in ElementTree.fromstring(text) if element.tag in ("game", "machine")]
    names = re.findall(r'^(?:game|machine) \(\s*name "((?:[^"\\]|\\.)*)"', text, re.MULTILINE)
    return [name.replace('\\"', '"').replace("\\\\", "\\") for name in names]


def label_rules(program_data):
    """A test of one tag: is it a label that demoteEditions lists?"""
    strings = {rule[0] for rule in program_data.get("demoteEditions", []) if rule[1] == "string"}
    patterns = [re.compile(rule[0]) for rule in program_data.get("demoteEditions", []) if rule[1] == "regex"]
    return lambda tag: tag in strings or any(pattern.fullmatch(tag) for pattern in patterns)


def labelled_parents(names, titles, is_label):
    """(parent, plain) pairs: a parent whose tags are those of an input title that is no parent,
    with one or more labels besides."""
    by_game = collections.defaultdict(list)
    for name in names:
        by_game[game_of(name)].append(name)
    found = []
    for name, cloneof in titles.items():
        if cloneof:
            continue
        tags = set(tags_of(name))
        for plain in by_game[game_of(name)]:
            if plain in titles and not titles[plain]:
                continue
            plain_tags = set(tags_of(plain))
            if plain_tags < tags and all(is_label(tag) for tag in tags - plain_tags):
                found.append((name, plain))
    return sorted(found)


def write_dat(system, names, path):
    with open(path, "w", encoding="utf-8") as dat:
        dat.write('<?xml version="1.0"?>\n<datafile>\n\t<header>\n')
        dat.write(f"\t\t<name>{escape(system)}</name>\n\t\t<description>{escape(system)}</description>\n")
        dat.write("\t\t<version>1</version>\n\t</header>\n")
        for number, name in enumerate(names):
            dat.write(f"\t<game name={quoteattr(name)}>\n\t\t<description>{escape(name)}</description>\n")
            dat.write(f'\t\t<rom name="{number:08x}.bin" size="1" crc="{number:08x}"/>\n\t</game>\n')
        dat.write("</datafile>\n")


def set_order(settings, section, first, rest):
    """Puts `first` and then `rest` as the entries of one order section of the user settings."""
    lines = open(settings, encoding="utf-8").read().split("\n")
    out, in_section = [], False
    for line in lines:
        if in_section and re.match(r"^(# )?- ", line):
            continue
        if in_section:
            out.extend(f"- {name}" for name in first + [r for r in rest if r not in first])
            in_section = False
        out.append(line)
        if line == f"{section}:":
            in_section = True
    if in_section:
        out.extend(f"- {name}" for name in first + [r for r in rest if r not in first])
    open(settings, "w", encoding="utf-8").write("\n".join(out))


def program_folder(pellix, work, label):
    """A program folder with its own copy of pellix, the program data and collector settings."""
    folder = os.path.join(work, f"program-{label}")
    os.makedirs(os.path.join(folder, "config"), exist_ok=True)
    shutil.copy2(pellix, os.path.join(folder, "pellix"))
    source_data = os.path.join(os.path.dirname(os.path.abspath(pellix)), "config", "internal-config.json")
    shutil.copy2(source_data, os.path.join(folder, "config", "internal-config.json"))
    sample = os.path.join(ROOT, "samples", "Sample - Handheld Console.dat")
    subprocess.run([os.path.join(folder, "pellix"), sample, "--output", os.path.join(work, "first-run")],
                   stdin=subprocess.DEVNULL, capture_output=True)
    settings = os.path.join(folder, "config", "user-config.yaml")
    if not os.path.exists(settings):
        sys.exit(f"{pellix}: the first run made no user settings")
    regions = list(json.load(open(source_data, encoding="utf-8"))["defaultRegionOrder"].keys())
    set_order(settings, "region order", FIRST_REGIONS, regions)
    set_order(settings, "language order", ["English"], [])
    return os.path.join(folder, "pellix")


def run(pellix, dat, out):
    os.makedirs(out, exist_ok=True)
    done = subprocess.run([pellix, dat, "--output", out], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    written = [f for f in os.listdir(out) if f.endswith(".dat")]
    if done.returncode != 0 or len(written) != 1:
        sys.stderr.write(done.stderr[-2000:])
        sys.exit(f"{pellix} failed on {dat} (status {done.returncode})")
    path = os.path.join(out, written[0])
    titles = {}
    for element in ElementTree.parse(path).getroot():
        if element.tag in ("game", "machine"):
            titles[element.get("name")] = element.get("cloneof")
    os.remove(path)
    return titles


def parents_by_game(titles):
    games = collections.defaultdict(list)
    for name, cloneof in titles.items():
        if not cloneof:
            games[game_of(name)].append(name)
    return games


def plain_tag(tag, regions, languages):
    """True for a region, language or version tag, in which two releases of one game may differ."""
    inner = tag[1:-1]
    if all(part in regions for part in inner.split(", ")):
        return True
    if all(languages.fullmatch(part) for part in re.split(r"[,+]", inner)):
        return True
    # "v" and a digit, a capital or a dot: "(Video)" and "(Video Trailer)" are no versions.
    return bool(re.fullmatch(r"(?:[vV][\dA-Z.]|Rev |Version |Ver\. ?)[\w.\- ]*", inner))


def separating_tags(parents, regions, languages):
    """The tags that alone tell two parents apart once region, language and version tags are set
    aside: for each such pair, the one tag that one of them carries and the other lacks."""
    found = set()
    kept = [set(t for t in tags_of(name) if not plain_tag(t, regions, languages)) for name in parents]
    for i in range(len(kept)):
        for j in range(len(kept)):
            if i != j and kept[j] < kept[i] and len(kept[i] - kept[j]) == 1:
                found |= kept[i] - kept[j]
    return found


def changed_parents(first, second):
    """The parents (titles written without a parent of their own) of one build that the other
    build does not keep as parents, each way, sorted: a default output holds no clones, so the
    sets of kept names are what tell two builds apart."""
    first_parents = {name for name, cloneof in first.items() if not cloneof}
    second_parents = {name for name, cloneof in second.items() if not cloneof}
    return sorted(first_parents - second_parents), sorted(second_parents - first_parents)


def differing_tags(parents):
    """The tags that some parents of one game carry and others lack."""
    sets = [set(tags_of(name)) for name in parents]
    return sorted(set.union(*sets) - set.intersection(*sets))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pellix", required=True)
    parser.add_argument("--names", default=os.path.join(ROOT, "..", "shared", "data", "names"))
    parser.add_argument("--dats", nargs="+")
    parser.add_argument("--systems", default="*")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--tags", action="store_true")
    parser.add_argument("--separating", action="store_true")
    parser.add_argument("--keep")
    parser.add_argument("--compare")
    options = parser.parse_args()
    if options.dats:
        for path in options.dats:
            if not os.path.isfile(path):
                sys.exit(f"No DAT at {path}")
    elif not os.path.isdir(options.names):
        sys.exit(f"No names folder at {options.names}")

    work = options.keep or tempfile.mkdtemp(prefix="pellix-parent-check-")
    os.makedirs(work, exist_ok=True)
    pellix = program_folder(options.pellix, work, "a")
    other = program_folder(options.compare, work, "b") if options.compare else None

    tag_totals = collections.Counter()
    separating = collections.defaultdict(list)
    program_data = json.load(open(os.path.join(ROOT, "config", "internal-config.json"), encoding="utf-8"))
    regions = set(program_data["defaultRegionOrder"]) | {"United Kingdom", "Export"}
    languages = re.compile("|".join(f"(?:{code})" for code in program_data["languages"].values()))
    is_label = label_rules(program_data)
    version_words = load_version_words()
    totals = collections.Counter()
    print(f"{'system':58} {'titles':>7} {'games':>6} {'multi':>6} {'extra':>6} {'lost':>5} {'label':>5}")
    if options.dats:
        inputs = [(os.path.basename(path)[:-4] if path.endswith(".dat") else os.path.basename(path), path)
                  for path in options.dats]
    else:
        inputs = [(file[:-4], os.path.join(options.names, file)) for file in sorted(os.listdir(options.names))
                  if file.endswith(".txt")]
    for system, source in inputs:
        if not fnmatch.fnmatch(system, options.systems):
            continue
        if options.dats:
            dat = source
            names = list(dict.fromkeys(dat_names(dat)))
        else:
            names = [line.rstrip("\n") for line in open(source, encoding="utf-8")]
            names = list(dict.fromkeys(name for name in names if name.strip()))
            dat = os.path.join(work, "dat.dat")
            write_dat(system, names, dat)
        titles = run(pellix, dat, os.path.join(work, "out"))
        games = parents_by_game(titles)
        all_games = {game_of(name) for name in names}
        lost = sorted(all_games - set(games))
        multi = {game: parents for game, parents in games.items() if len(parents) > 1}
        extra = sum(len(parents) - 1 for parents in multi.values())
        labelled = labelled_parents(names, titles, is_label)
        print(f"{system:58} {len(names):7} {len(all_games):6} {len(multi):6} {extra:6} {len(lost):5} "
              f"{len(labelled):5}")
        totals.update(titles=len(names), games=len(all_games), multi=len(multi), extra=extra, lost=len(lost),
                      label=len(labelled))
        if lost:
            kept_by_base = collections.defaultdict(list)
            for name, cloneof in titles.items():
                if not cloneof:
                    kept_by_base[version_words.base_of(version_words.words_of(name))].append(name)
            first_name = {}
            for name in names:
                first_name.setdefault(game_of(name), name)
        for game in lost:
            kept = kept_by_base.get(version_words.base_of(version_words.words_of(first_name[game])), [])
            print(f"    lost: {game}" + (f"  (kept: {' | '.join(sorted(kept))})" if kept else ""))
        for parent, plain in labelled:
            print(f"    label: {parent} is kept over {plain}")
        for game in sorted(multi):
            tags = differing_tags(multi[game])
            tag_totals.update(tags)
            for tag in separating_tags(multi[game], regions, languages):
                separating[tag].append((system, sorted(multi[game])))
            if options.list:
                print(f"    {game}: {' | '.join(sorted(multi[game]))}")
        if other:
            other_titles = run(other, dat, os.path.join(work, "out"))
            first_only, second_only = changed_parents(titles, other_titles)
            for name in first_only:
                print(f"    changed: {name} is a parent in the first build only")
            for name in second_only:
                print(f"    changed: {name} is a parent in the second build only")
            totals.update(changed=len(first_only) + len(second_only))
    print(f"{'all':58} {totals['titles']:7} {totals['games']:6} {totals['multi']:6} {totals['extra']:6} "
          f"{totals['lost']:5} {totals['label']:5}")
    if other:
        print(f"{totals['changed']} parents differ between the two builds")
    if options.tags:
        print("\nTags in which the parents of one game differ, over all systems:")
        for tag, count in tag_totals.most_common():
            print(f"{count:6}  {tag}")
    if options.separating:
        print("\nTags that alone tell two parents of one game apart (region, language and version tags"
              " set aside):")
        for tag, games in sorted(separating.items(), key=lambda item: (-len(item[1]), item[0])):
            systems = sorted({system for system, _ in games})
            print(f"{len(games):6}  {tag}  [{'; '.join(systems)}]  e.g. {' | '.join(games[0][1])}")
    if not options.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
