# Shared by scripts/run and scripts/test: install what the build needs, then
# configure and build. Sourced, not run.

FERROLYN_PACKAGES="g++ cmake ninja-build pkg-config libsqlite3-dev sqlite3 libwxgtk3.2-dev libcurl4-openssl-dev \
libgtk-3-dev googletest libgtest-dev libgmock-dev xvfb xauth imagemagick iproute2 util-linux netcat-openbsd \
librsvg2-bin desktop-file-utils libxml2-utils shared-mime-info hicolor-icon-theme adwaita-icon-theme dpkg-dev \
openbox xdotool passwd lintian libglib2.0-bin"

ferrolyn_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

ensure_packages() {
    local missing=()
    local p
    for p in $FERROLYN_PACKAGES; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
            echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# build_tree DIR [cmake options...]
build_tree() {
    local dir=$1
    shift
    cmake -S "$ferrolyn_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

