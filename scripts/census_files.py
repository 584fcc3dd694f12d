"""What the two census scripts (tag-census.py, version-words.py) read and write alike: the names
files of the systems, a table of classes, and the evidence tables between the markers of a
markdown file."""

import os
import re
import sys

BEGIN = "<!-- census:begin -->"
END = "<!-- census:end -->"


def names_files(names_dir):
    """(system, names) for each names file of the folder, in file-name order; a system's names are
    its lines without line ends, each once, in the order they stand."""
    for file in sorted(os.listdir(names_dir)):
        if file.endswith(".txt"):
            lines = open(os.path.join(names_dir, file), encoding="utf-8")
            yield file[:-4], list(dict.fromkeys(line.rstrip("\n") for line in lines))


def read_class_lines(path, classes, least_fields, expected):
    """(compiled expression, fields) for each line of a tab-separated class table that is neither
    empty nor a comment; ends the script naming the line when it has fewer fields than least_fields,
    a class not in classes (its second field), or an expression that doesn't compile."""
    found = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) < least_fields or fields[1] not in classes:
            sys.exit(f"{path}:{number}: expected {expected}")
        try:
            found.append((re.compile(fields[0]), fields))
        except re.error as error:
            sys.exit(f"{path}:{number}: {error}")
    return found


def write_evidence(path, text):
    """Replaces what stands between the markers of a markdown file with the text; ends the script
    when the file lacks them."""
    whole = open(path, encoding="utf-8").read()
    if BEGIN not in whole or END not in whole:
        sys.exit(f"{path} lacks the markers {BEGIN} and {END}")
    head, rest = whole.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    open(path, "w", encoding="utf-8").write(f"{head}{BEGIN}\n{text}\n{END}{tail}")
