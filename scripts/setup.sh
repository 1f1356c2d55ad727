#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orv needs.
# Idempotent: it asks apt only for what is missing, and updates the package
# lists once, only when something has to be installed.
set -euo pipefail

packages=(
    # compiler and build tools
    g++ cmake ninja-build pkg-config ccache
    # libraries
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libjpeg62-turbo-dev libxlsxwriter-dev libzip-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev
    # reading printed PDFs and exported workbooks back in tests
    poppler-utils python3-openpyxl
    # fuzzing and sanitizer builds
    clang libclang-rt-14-dev
    # fonts for deterministic rendering
    fonts-dejavu-core fonts-liberation
    # running the program without a display
    xvfb xauth
    # the X11 display asked directly (compositor, window frames), and the
    # docker's test: real pointer events (XTest) under a small window manager
    libxcb1-dev libxcb-xtest0-dev openbox
    # installing like a desktop program: checking the menu entry, the store
    # metadata, the file type (as xdg-utils and GNOME find it) and the manual
    # page, making the Debian package, and rendering the icon's sizes
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin man-db
    dpkg-dev file librsvg2-bin
    # a screen reader's view of the program: an accessibility bus on a
    # private session bus, read by an AT-SPI client
    dbus at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all ${#packages[@]} required packages are installed."
    exit 0
fi

echo "setup: installing missing packages: ${missing[*]}"
if [ "${ORV_SETUP_DRY_RUN:-0}" = 1 ]; then
    echo "setup: dry run, nothing installed."
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "setup: not root and no sudo; install as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi

"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: done."
