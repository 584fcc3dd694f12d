#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Pellix need; does nothing when they
# are all present. Runs apt-get only when something is missing.
#
#   install-deps.sh              everything: the programs, the window application, the tests,
#                                the sanitizer and fuzz builds, the formatter
#   install-deps.sh --program    only what building the command-line program needs
set -euo pipefail

program=(
  build-essential cmake ninja-build pkg-config
  libxml2-dev libpcre2-dev libicu-dev nlohmann-json3-dev libyaml-cpp-dev
  libcurl4-openssl-dev libssl-dev libfmt-dev
  zlib1g-dev liblzma-dev  # the static archives of libxml2's own libraries, for the command line
)
everything=(
  "${program[@]}"
  libxml2-utils libgtest-dev
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins
  clang libclang-rt-14-dev clang-format time
)

case "${1:-}" in
  --program) packages=("${program[@]}") ;;
  "") packages=("${everything[@]}") ;;
  *)
    echo "usage: $0 [--program]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
