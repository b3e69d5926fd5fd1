#!/usr/bin/env bash
# Installs what building and testing plenkor needs and the machine lacks.
# Usage: tools/install-deps.sh [--sanitizers] [--valgrind] [--format] [R package ...]
#   (default R packages: cpp11 testthat)
#   --sanitizers  clang and its runtimes (AddressSanitizer, UBSan, libFuzzer)
#   --valgrind    valgrind
#   --format      clang-format
# Asking for rmarkdown also installs pandoc, which it needs to build vignettes.
# R packages come prebuilt from Debian (r-cran-<name>) when apt can be used,
# otherwise from the package repository R is configured with (the "repos"
# option); build tools (cmake, g++, GoogleTest, clang, valgrind) from Debian.
set -euo pipefail

sanitizers=0
valgrind=0
format=0
r_packages=()
for arg in "$@"; do
  case "$arg" in
    --sanitizers) sanitizers=1 ;;
    --valgrind) valgrind=1 ;;
    --format) format=1 ;;
    *) r_packages+=("$arg") ;;
  esac
done
[ ${#r_packages[@]} -gt 0 ] || [ $sanitizers = 1 ] || [ $valgrind = 1 ] || [ $format = 1 ] ||
  r_packages=(cpp11 testthat)

have_r_package() {
  Rscript -e "quit(status = if (requireNamespace('$1', quietly = TRUE)) 0 else 1)" \
    >/dev/null 2>&1
}

apt_updated=0
apt_install() {
  command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ] || return 1
  if [ $apt_updated = 0 ]; then
    apt-get update -qq >/dev/null || return 1
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" \
    >/dev/null
}

# The newest clang++ on the path, versioned or not.
clang_compiler() {
  command -v clang++ 2>/dev/null ||
    compgen -c clang++- | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2 -n | tail -n 1
}

missing_debs=()
command -v cmake >/dev/null 2>&1 || missing_debs+=(cmake)
command -v g++ >/dev/null 2>&1 || missing_debs+=(g++)
[ -f /usr/include/gtest/gtest.h ] || missing_debs+=(libgtest-dev)
# rmarkdown renders the vignette through pandoc, a program rather than an R package.
for pkg in "${r_packages[@]}"; do
  if [ "$pkg" = rmarkdown ] && ! command -v pandoc >/dev/null 2>&1; then
    missing_debs+=(pandoc)
  fi
done
if [ $sanitizers = 1 ]; then
  clangxx=$(clang_compiler || true)
  if [ -z "$clangxx" ]; then
    missing_debs+=(clang libclang-rt-dev)
  else
    runtime=$("$clangxx" -print-file-name=libclang_rt.asan-x86_64.so)
    fuzzer=$("$clangxx" -print-file-name=libclang_rt.fuzzer-x86_64.a)
    # -print-file-name echoes the bare name when the file is not there.
    if [ ! -f "$runtime" ] || [ ! -f "$fuzzer" ]; then
      version=${clangxx##*-}
      if [[ "$version" =~ ^[0-9]+$ ]]; then missing_debs+=("libclang-rt-$version-dev")
      else missing_debs+=(libclang-rt-dev); fi
    fi
  fi
fi
[ $valgrind = 0 ] || command -v valgrind >/dev/null 2>&1 || missing_debs+=(valgrind)
# Debian's clang-format, unversioned or as clang-format-NN.
[ $format = 0 ] || command -v clang-format >/dev/null 2>&1 ||
  compgen -c clang-format- | grep -qE '^clang-format-[0-9]+$' || missing_debs+=(clang-format)
if [ ${#missing_debs[@]} -gt 0 ]; then
  echo "installing ${missing_debs[*]}"
  apt_install "${missing_debs[@]}" || {
    echo "could not install ${missing_debs[*]}; install them by hand" >&2
    exit 1
  }
fi

for pkg in "${r_packages[@]}"; do
  have_r_package "$pkg" && continue
  echo "installing R package $pkg"
  deb="r-cran-$(echo "$pkg" | tr '[:upper:]' '[:lower:]')"
  apt_install "$deb" 2>/dev/null || true
  if ! have_r_package "$pkg"; then
    # Only the repository R is configured with; no address of our own.
    Rscript -e "repos <- getOption('repos')
      repos <- repos[!is.na(repos) & nzchar(repos) & repos != '@CRAN@']
      if (length(repos) == 0) {
        message('no package repository is set in R: set options(repos = ...) in your ',
                'Rprofile (or R_PROFILE_USER), or install R package $pkg by hand')
        quit(status = 1)
      }
      install.packages('$pkg', repos = repos)" || exit 1
  fi
  have_r_package "$pkg" || { echo "could not install R package $pkg" >&2; exit 1; }
done
