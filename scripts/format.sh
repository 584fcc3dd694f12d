#!/usr/bin/env bash
# Formats the C++ sources of the tree with clang-format and the rules of .clang-format.
#
#   scripts/format.sh            rewrites every file that is not formatted
#   scripts/format.sh --check    changes nothing; lists the files that are not formatted and
#                                ends with status 1 when there are any
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (Debian package clang-format; scripts/install-deps.sh installs it)" >&2
  exit 2
fi

# The sources under version control and the new ones not yet added (what .gitignore leaves out,
# the build folders, stays out), less those deleted from the work tree; the generated table of
# character references keeps the layout of its generator.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' listed < <(git ls-files -z --cached --others --exclude-standard --deduplicate -- \
    '*.cpp' '*.hpp' ':!:modules/base/html_entities.inc')
  files=()
  for file in "${listed[@]}"; do
    [ -f "$file" ] && files+=("$file")
  done
else
  # A copy of the tree without its history: every source outside the build folders.
  mapfile -d '' files < <(find . \( -path './build*' -o -path './.git' \) -prune -o \
    \( -name '*.cpp' -o -name '*.hpp' \) ! -name 'html_entities.inc' -type f -printf '%P\0' | sort -z)
fi
if [ "$check" -eq 0 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
unformatted=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    unformatted=$((unformatted + 1))
  fi
done
if [ "$unformatted" -gt 0 ]; then
  echo "$unformatted of ${#files[@]} files are not formatted; run scripts/format.sh"
  exit 1
fi
echo "all ${#files[@]} files are formatted"
