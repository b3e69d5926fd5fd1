#!/usr/bin/env bash
# Installs what building and testing plenkor needs and the machine lacks.
# Usage: tools/install-deps.sh [R package ...]   (default: cpp11 testthat)
# Asking for rmarkdown also installs pandoc, which it needs to build vignettes.
# R packages come prebuilt from Debian (r-cran-<name>) when apt can be used,
# otherwise from CRAN; build tools (cmake, g++, GoogleTest) from Debian.
set -euo pipefail

r_packages=("$@")
[ ${#r_packages[@]} -gt 0 ] || r_packages=(cpp11 testthat)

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
    Rscript -e "repos <- getOption('repos');
      if (is.null(repos) || any(repos == '@CRAN@')) repos <- c(CRAN = 'https://cloud.r-project.org');
      install.packages('$pkg', repos = repos)"
  fi
  have_r_package "$pkg" || { echo "could not install R package $pkg" >&2; exit 1; }
done
