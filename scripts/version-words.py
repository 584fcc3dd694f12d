#!/usr/bin/env python3
"""Finds the version-like words that title names carry outside their tags, and checks that the
program data reads each of them as its class says.

Reads one names file per system (one title name per line; ../shared/data/names by default). A
version-like word is what the name analysis takes for a version in the words before a name's
first " (": the forms of the patterns dreamcast_version, fmtowns_version and long_version of
modules/regex_table.cpp (" V40 L10", " Version 1.2", " Ver. 2000", " V3", " v2.0"), copied below.
Names of one system whose words are the same once those forms are taken out ("NBA Street" and
"NBA Street V3") form a set: the program gives them one group and one short name, so that only
one of them can be a parent, unless an expression of the program data's versionIgnore is found in
the name, which keeps its words whole.

Every name with such a word takes the class of the first line of scripts/version-word-classes.tsv
whose expression is found in its words (the part before the first " ("):
  version  a version of one product: the set is one game and the version tie-break keeps the
           newest, so no versionIgnore expression may be found in the name;
  name     part of the game's own name (a sequel's number, an edition year, a numbered disc of a
           series, a model name, or a word whose meaning the names cannot tell): a versionIgnore
           expression must be found in the name.
And in no name at all, with a word or not, may a versionIgnore expression be found when the name's
parentheses hold a version tag: long_version is not tried on such a name, so the tag would stay.

  scripts/version-words.py [--names DIR] [--markdown FILE] [--check]

--markdown writes the evidence tables of config/VERSION-WORDS.md between its markers; --check
exits with status 1 when a name has no class or the program data does not read it as its class
says.
"""

import argparse
import collections
import json
import os
import re
import sys

from census_files import names_files, read_class_lines, write_evidence

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The program's patterns (modules/regex_table.cpp), in the order the group name removes them.
DREAMCAST_VERSION = re.compile(r"V[0-9]{2,2} L[0-9]{2,2}")
FMTOWNS_VERSION = re.compile(r"(?<!^)\s(?:V|Ver\. |- Version |Version )\d(?:\.\d+)?(?: L(?:evel )?\d+[A-Z]?)")
LONG_VERSION = re.compile(
    r"\s?(?!Version Vol\.|Version \(|Version$|Version -|Version \d-)(?: - )?\(?(?:\((?:\w[\.\-]?\s*)*|)"
    r"(?:[Vv]ers(?:ion|ao)|[Vv]er\.)\s(?:[\d]+[\.\-a-zA-Z]*\)?|\s?[A-Za-z](?:$|\s|\)))+"
    r"|\s[Vv]\(?(?:[\dv]+[\.\-]*)+[A-Za-z]*?\)?")
WORD_PATTERNS = (DREAMCAST_VERSION, FMTOWNS_VERSION, LONG_VERSION)

CLASSES = {
    "version": "a version of one product: one game, the newest version wins",
    "name": "part of the game's own name: the titles stay games of their own",
}


def words_of(name):
    """The part of the name that the group name keeps: up to the character before its first "(",
    trailing white space removed."""
    name = name.rstrip()
    bracket = name.find("(")
    if bracket > 0:
        name = name[:bracket - 1].rstrip()
    return name


def version_words(words):
    """The version-like words of a name's words, in the order the patterns find them."""
    found = []
    for pattern in WORD_PATTERNS:
        found.extend(match.group(0) for match in pattern.finditer(words))
        words = pattern.sub("", words).strip()
    return found


def base_of(words):
    """The words without their version-like forms, as the group name has them."""
    for pattern in WORD_PATTERNS:
        words = pattern.sub("", words).strip()
    return " ".join(words.lower().split())


def read_classes(path):
    expected = f"an expression, a tab, one of {', '.join(CLASSES)}, a tab and a note"
    return [(pattern, fields[1], fields[2], fields[0])
            for pattern, fields in read_class_lines(path, CLASSES, 3, expected)]


def class_of(words, classes):
    for index, (pattern, name, note, _) in enumerate(classes):
        if pattern.search(words):
            return index
    return None


def census(names_dir):
    """Per system and base: the names whose words hold a version-like word, and the names
    without one that share their base."""
    sets = collections.defaultdict(list)
    systems = 0
    for system, names in names_files(names_dir):
        systems += 1
        by_base = collections.defaultdict(list)
        for name in names:
            if name.strip():
                by_base[base_of(words_of(name))].append(name)
        for base, members in by_base.items():
            if any(version_words(words_of(name)) for name in members):
                sets[(system, base)] = members
    return sets, systems


def program_ignores(path):
    data = json.load(open(path, encoding="utf-8"))
    return [re.compile(expression) for expression in data.get("versionIgnore", [])]


def ignored(name, ignores):
    return any(pattern.search(name) for pattern in ignores)


def problems(sets, classes, ignores):
    found = []
    for (system, _), members in sorted(sets.items()):
        for name in members:
            words = words_of(name)
            if not version_words(words):
                continue
            index = class_of(words, classes)
            if index is None:
                found.append(f"unclassified: [{system}] {name}")
                continue
            wanted = classes[index][1]
            if wanted == "version" and ignored(name, ignores):
                found.append(f"a version, but versionIgnore keeps its words whole: [{system}] {name}")
            if wanted == "name" and not ignored(name, ignores):
                found.append(f"part of the name, but no versionIgnore expression is found in it: [{system}] {name}")
    return found


def hidden_tags(names_dir, ignores):
    """The names, with a version-like word or not, whose version tag (in the parentheses) a
    versionIgnore expression hides from long_version."""
    found = []
    for system, names in names_files(names_dir):
        for name in names:
            if name.strip() and ignored(name, ignores) and LONG_VERSION.search(name[len(words_of(name)):]):
                found.append(f"versionIgnore hides the version tag of: [{system}] {name}")
    return found


def markdown_tables(sets, classes):
    """One table per class line: the sets whose names with a word that line classifies."""
    by_line = collections.defaultdict(list)
    for (system, base), members in sets.items():
        worded = sorted({words_of(name) for name in members if version_words(words_of(name))})
        lines = sorted({class_of(words, classes) for words in worded}, key=lambda i: (i is None, i))
        for index in lines:
            by_line[index].append((system, base, members))
    out = []
    for index, (pattern, name, note, source) in enumerate(classes):
        entries = sorted(by_line.get(index, []), key=lambda entry: (entry[0], entry[1]))
        if not entries:
            continue
        names = sum(1 for _, _, members in entries for n in members if version_words(words_of(n)))
        systems = len({system for system, _, _ in entries})
        twinned = sum(1 for _, _, members in entries if len({words_of(n) for n in members}) > 1)
        out.append(f"### {name}: {note}")
        out.append("")
        out.append(f"Expression `{source}`: {names} names with the word on {systems} systems, in "
                   f"{len(entries)} sets, {twinned} of them with more than one form of the words.")
        out.append("")
        out.append("| system | the forms of the words in the names (names) |")
        out.append("|---|---|")
        for system, _, members in entries:
            forms = collections.Counter(words_of(n) for n in members)
            cell = " / ".join(f"{form} ({count})" for form, count in sorted(forms.items()))
            out.append(f"| {system} | {cell.replace('|', chr(92) + '|')} |")
        out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--names", default=os.path.join(ROOT, "..", "shared", "data", "names"))
    parser.add_argument("--classes", default=os.path.join(HERE, "version-word-classes.tsv"))
    parser.add_argument("--program-data", default=os.path.join(ROOT, "config", "internal-config.json"))
    parser.add_argument("--markdown")
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args()
    if not os.path.isdir(options.names):
        sys.exit(f"No names folder at {options.names}")

    classes = read_classes(options.classes)
    ignores = program_ignores(options.program_data)
    sets, system_count = census(options.names)
    worded = [n for members in sets.values() for n in members if version_words(words_of(n))]
    twinned = sum(1 for members in sets.values() if len({words_of(n) for n in members}) > 1)
    summary = (f"{len(worded)} names with a version-like word in their words, on "
               f"{len({system for system, _ in sets})} of {system_count} systems; {len(sets)} sets, {twinned} with "
               "more than one form of the words")
    print(summary)
    if options.markdown:
        write_evidence(options.markdown, f"{summary}.\n\n{markdown_tables(sets, classes)}")
    found = problems(sets, classes, ignores) + hidden_tags(options.names, ignores)
    for line in found:
        print(line)
    print(f"{len(found)} problems")
    if options.check and found:
        sys.exit(1)


if __name__ == "__main__":
    main()
