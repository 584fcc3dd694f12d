#!/usr/bin/env python3
"""Counts the parenthesised tags of title names and finds the tags that sit beside a twin.

Reads one names file per system (one title name per line; ../shared/data/names by default) and,
for every tag of the form "(...)", counts the names that carry it and the systems it occurs in.
A name's twin for one of its tags is another name of the same system with the same words and
the same other tags once region, language and version tags are set aside (on either side), but
without that tag: "Game (USA) (Sonic Classic Collection)" beside "Game (World)". Those are the
tags that decide whether a copy stays a game of its own.

Every tag seen beside a twin must have a class in scripts/edition-classes.tsv (first matching
line wins), and so has every other tag that names where a copy came from or what edition it is,
wherever it stands (a store, a service, a mini console, a re-release or budget line, a collection,
a label of the release): other systems and later DATs bring its twin. Each classified tag is
checked against the program data, config/internal-config.json: a tag of class "copy" must be
matched by a rule of modernEditions, "budget" by budgetEditions, "label" and "demote" by
demoteEditions, "neutral" by ignoreTags, "promote" by promoteEditions; "separate" and "content"
tags must match no list, and "name" tags are read by the name analysis itself.

  scripts/tag-census.py [--names DIR] [--markdown FILE] [--all] [--unclassified] [--check]

--markdown writes the evidence tables of config/EDITION-TAGS.md between its markers;
--all prints every tag with its count and systems; --unclassified prints the twin tags that no
class line covers; --check exits with status 1 when a twin tag is unclassified or a classified
tag is not matched as its class requires.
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
TAG = re.compile(r"\(([^()]*)\)")
BRACKET = re.compile(r"\[[^\[\]]*\]")

# What each class means, and the program-data list that must match its tags.
CLASSES = {
    "copy": ("a copy's source: a collection or compilation, a console service, a digital store, a mini "
             "console, another console's port, a re-release publisher or line", "modernEditions"),
    "budget": ("a budget line", "budgetEditions"),
    "label": ("a label of the same release: a first print, a limited or premium box, a bundle or set, a "
              "retailer's edition; the plain release is preferred", "demoteEditions"),
    "neutral": ("a tag of the same release that says nothing to prefer: enhancement flags, the publisher, a "
                "region lock", "ignoreTags"),
    "promote": ("an edition to prefer", "promoteEditions"),
    "demote": ("an edition to avoid", "demoteEditions"),
    "separate": ("a separate build: jam or competition entry, hardware or board variant, memory size, "
                 "different content, promotional build, another licensee's game", None),
    "content": ("different content that the name analysis or the categories already set apart (demo, "
                "disc, add-on, update, video, soundtrack...)", None),
    "name": ("region, language, version, date, video standard or another tag the name analysis reads", None),
}


class ProgramData:
    """The tag rules of the program data, matched the way the program matches them."""

    def __init__(self, path):
        data = json.load(open(path, encoding="utf-8"))
        self.lists = {}
        for key in ("ignoreTags", "budgetEditions", "promoteEditions", "demoteEditions", "modernEditions"):
            rules = []
            for text, kind in data.get(key, []):
                if kind == "regex":
                    rules.append(("regex", re.compile(text)))
                elif kind == "string":
                    rules.append(("string", text))
            self.lists[key] = rules
        self.regions = set(data["defaultRegionOrder"]) | {"United Kingdom", "Export"}
        self.language = re.compile("|".join(f"(?:{code})" for code in data["languages"].values()))

    def lists_matching(self, tag):
        """The names of the lists with a rule that takes this whole tag out of a name."""
        found = []
        for key, rules in self.lists.items():
            for kind, rule in rules:
                if kind == "regex" and rule.fullmatch(tag):
                    found.append(key)
                    break
                if kind == "string" and string_rule_matches(rule, tag) and (rule == tag or self.listed_items(tag)):
                    found.append(key)
                    break
        return found

    def listed_items(self, tag):
        """True when every item of the tag's comma list is, as a tag of its own, one that a rule
        takes out: the program removes a comma list through a "string" rule only then."""
        items = tag[1:-1].split(", ")
        if len(items) == 1:
            return True
        return all(self.item_listed(f"({item})") for item in items)

    def item_listed(self, tag):
        for rules in self.lists.values():
            for kind, rule in rules:
                if (kind == "regex" and rule.search(tag)) or (kind == "string" and rule == tag):
                    return True
        return False

    def plain(self, tag):
        """True for a region, language or version tag."""
        inner = tag[1:-1]
        if inner and all(part in self.regions for part in inner.split(", ")):
            return True
        if inner and all(self.language.fullmatch(part) for part in re.split(r"[,+]", inner)):
            return True
        # "v" and a digit, a capital or a dot: "(Value Price)" and "(Vita TV)" are no versions.
        return bool(re.fullmatch(r"(?:[vV][\dA-Z.]|Rev |Version |Ver\. ?)[\w.\- ]*", inner))


def string_rule_matches(text, tag):
    """A "string" rule "(X)" takes the tag "(X)", and the tag of a list of editions that holds X
    as one of its items: "(A, X)". The program reads the rule the same way."""
    if tag == text:
        return True
    if not (text.startswith("(") and text.endswith(")") and tag.startswith("(") and tag.endswith(")")):
        return False
    return text[1:-1] in tag[1:-1].split(", ")


def read_classes(path):
    expected = f"a tag pattern, a tab and one of {', '.join(CLASSES)}"
    return [(pattern, fields[1], fields[2] if len(fields) > 2 else "")
            for pattern, fields in read_class_lines(path, CLASSES, 2, expected)]


def class_of(tag, classes):
    for pattern, name, note in classes:
        if pattern.fullmatch(tag):
            return name, note
    return None, ""


def words_of(name):
    """The name without any tag, spaces collapsed, in lower case."""
    return " ".join(BRACKET.sub(" ", TAG.sub(" ", name)).split()).lower()


def census(names_dir, program):
    counts = collections.Counter()
    systems = collections.defaultdict(set)
    twins = collections.defaultdict(list)
    examples = {}
    for system, names in names_files(names_dir):
        keys = collections.defaultdict(list)
        for name in names:
            if not name.strip():
                continue
            tags = [f"({inner})" for inner in TAG.findall(name)]
            for tag in set(tags):
                counts[tag] += 1
                systems[tag].add(system)
                examples.setdefault(tag, name)
            kept = frozenset(tag for tag in tags if not program.plain(tag))
            keys[(words_of(name), kept)].append(name)
        for (words, kept), named in keys.items():
            for tag in kept:
                mates = keys.get((words, kept - {tag}))
                if mates:
                    twins[tag].append((system, named[0], mates[0]))
    return counts, systems, twins, examples


def markdown_tables(counts, systems, twins, examples, classes, program):
    lines = []
    by_class = collections.defaultdict(list)
    alone = collections.defaultdict(list)
    for tag in counts:
        name, note = class_of(tag, classes)
        if tag in twins:
            by_class[name].append((tag, note))
        elif name is not None:
            alone[name].append((tag, note))
    listed_alone = sum(len(tags) for name, tags in alone.items() if CLASSES[name][1])
    lines.append(f"{len(counts):,} distinct tags over {len({s for tag in systems for s in systems[tag]})} systems; "
                 f"{len(twins):,} of them beside a twin, each with a class; {listed_alone} more, without a twin, "
                 "classified into a list.")
    lines.append("")
    for name, (meaning, key) in CLASSES.items():
        entries = sorted(by_class.get(name, []), key=lambda entry: (-len(twins[entry[0]]), entry[0]))
        others = sorted(alone.get(name, []), key=lambda entry: (-counts[entry[0]], entry[0]))
        if not entries and not others:
            continue
        lines.append(f"### {name}: {meaning}")
        lines.append("")
        where = f"; matched by `{key}`" if key else ""
        lines.append(f"{len(entries)} tags{where}. Columns: the tag, the names that carry it, the systems, "
                     "the names beside a twin, the note, one name with its twin.")
        lines.append("")
        lines.append("| tag | names | systems | beside a twin | note | example (twin) |")
        lines.append("|---|---|---|---|---|---|")
        for tag, note in entries:
            system, named, mate = twins[tag][0]
            cell = f"{named} ({mate})".replace("|", "\\|")
            lines.append(f"| {tag.replace('|', chr(92) + '|')} | {counts[tag]} | {len(systems[tag])} | "
                         f"{len(twins[tag])} | {note} | {cell} |")
        lines.append("")
        if not key:
            if others:
                lines.append(f"{len(others)} more {'tag' if len(others) == 1 else 'tags'} of this class "
                             f"{'stands' if len(others) == 1 else 'stand'} without a twin.")
                lines.append("")
            continue
        one = len(others) == 1
        lines.append(f"{len(others)} {'tag' if one else 'tags'} of this class {'stands' if one else 'stand'} without "
                     f"a twin in the names; {'it is' if one else 'they are'} classified because "
                     f"{'it says' if one else 'they say'} the same wherever {'it stands' if one else 'they stand'}. "
                     "Columns: the tag, the names that carry it, the systems, the note, one name.")
        lines.append("")
        lines.append("| tag | names | systems | note | example |")
        lines.append("|---|---|---|---|---|")
        for tag, note in others:
            lines.append(f"| {tag.replace('|', chr(92) + '|')} | {counts[tag]} | {len(systems[tag])} | {note} | "
                         f"{examples[tag].replace('|', chr(92) + '|')} |")
        lines.append("")
    return "\n".join(lines)


def problems(counts, twins, classes, program):
    found = []
    for tag in sorted(counts):
        name, _ = class_of(tag, classes)
        if name is None:
            if tag in twins:
                found.append(f"unclassified: {tag}")
            continue
        lists = program.lists_matching(tag)
        wanted = CLASSES[name][1]
        if wanted and wanted not in lists:
            found.append(f"{name} but not matched by {wanted}: {tag}")
        if not wanted and name != "name" and lists:
            found.append(f"{name} but matched by {', '.join(lists)}: {tag}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--names", default=os.path.join(ROOT, "..", "shared", "data", "names"))
    parser.add_argument("--classes", default=os.path.join(HERE, "edition-classes.tsv"))
    parser.add_argument("--program-data", default=os.path.join(ROOT, "config", "internal-config.json"))
    parser.add_argument("--markdown")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--unclassified", action="store_true")
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args()
    if not os.path.isdir(options.names):
        sys.exit(f"No names folder at {options.names}")

    program = ProgramData(options.program_data)
    classes = read_classes(options.classes)
    counts, systems, twins, examples = census(options.names, program)
    system_count = len({s for tagged in systems.values() for s in tagged})
    print(f"{sum(1 for _ in counts)} distinct tags over {system_count} systems; {len(twins)} beside a twin")

    if options.all:
        for tag, count in counts.most_common():
            print(f"{count:7}  {len(systems[tag]):3}  {len(twins.get(tag, [])):5}  {tag}")
    if options.unclassified:
        for tag in sorted(twins, key=lambda t: (-len(twins[t]), t)):
            if class_of(tag, classes)[0] is None:
                system, named, mate = twins[tag][0]
                print(f"{len(twins[tag]):5}  {tag}\t[{system}] {named}  ||  {mate}")
    if options.markdown:
        write_evidence(options.markdown, markdown_tables(counts, systems, twins, examples, classes, program))
    found = problems(counts, twins, classes, program)
    for line in found:
        print(line)
    print(f"{len(found)} problems")
    if options.check and found:
        sys.exit(1)


if __name__ == "__main__":
    main()
