# The Debian packages of the build machine that the Windows build
# (scripts/windows/build) and its smoke test (scripts/windows/smoke) call, each
# with the program or file that shows it is there. Sourced by both scripts;
# scripts/windows/build installs what is missing, the smoke test only checks.
# (scripts/windows/toolchain installs its own, for building Qt.)

WIN_HOST_PACKAGES=(
  # the cross build
  "cmake                       cmake"
  "ninja-build                 ninja"
  "pkg-config                  pkg-config"
  "python3                     /usr/bin/python3"
  "npm                         npm"
  "g++-mingw-w64-x86-64-posix  x86_64-w64-mingw32-g++-posix"
  "gcc-mingw-w64-x86-64-posix  x86_64-w64-mingw32-gcc"
  "binutils-mingw-w64-x86-64   x86_64-w64-mingw32-windres"
  # the build machine's Qt tools that the cross prefix's CMake files call
  "qt6-base-dev                /usr/lib/x86_64-linux-gnu/cmake/Qt6CoreTools/Qt6CoreToolsConfig.cmake"
  "qt6-declarative-dev         /usr/lib/x86_64-linux-gnu/cmake/Qt6QmlTools/Qt6QmlToolsConfig.cmake"
  "qt6-shadertools-dev         /usr/lib/x86_64-linux-gnu/cmake/Qt6ShaderToolsTools/Qt6ShaderToolsToolsConfig.cmake"
  "qt6-base-dev-tools          /usr/lib/qt6/libexec/moc"
  "qt6-declarative-dev-tools   /usr/lib/qt6/libexec/qmlimportscanner"
  "nlohmann-json3-dev          /usr/include/nlohmann/json.hpp"
  # the program's icon, its Spanish Qt texts, the installer
  "librsvg2-bin                rsvg-convert"
  "icoutils                    icotool"
  "qt6-translations-l10n       /usr/share/qt6/translations/qtbase_es.qm"
  "nsis                        makensis"
  # the smoke test
  "wine64                      /usr/lib/wine/wine64"
  "xvfb                        Xvfb"
  "fontconfig                  fc-list"
  "openbox                     openbox"
  "x11-utils                   xwininfo"
  "imagemagick                 import"
  "poppler-utils               pdftotext"
  "python3-openpyxl            /usr/lib/python3/dist-packages/openpyxl/__init__.py"
)

# host_package_missing ENTRY: true when the entry's program or file is not there.
host_package_missing() {
  local what=${1##* }
  if [[ $what == /* ]]; then [ ! -e "$what" ]; else ! command -v "$what" >/dev/null 2>&1; fi
}

# host_packages_missing: "package (program)" for each entry not there, one a line.
host_packages_missing() {
  local entry
  for entry in "${WIN_HOST_PACKAGES[@]}"; do
    host_package_missing "$entry" && echo "${entry%% *} (${entry##* })"
  done
  return 0
}

# host_packages_install WHO: installs every package whose program or file is
# missing, then checks them all again; on any failure says which packages are
# missing and returns 1.
host_packages_install() {
  local who=$1 missing sudo=""
  missing=$(host_packages_missing)
  [ -z "$missing" ] && return 0
  local packages
  packages=$(cut -d' ' -f1 <<<"$missing" | paste -sd' ')
  echo "$who: installing Debian's $(host_packages_listed "$missing")"
  [ "$(id -u)" = 0 ] || sudo=sudo
  # shellcheck disable=SC2086
  if ! { $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq &&
         DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
           --no-install-recommends $packages; }; then
    echo "$who: error: could not install $packages; install them (apt-get install $packages) and run again" >&2
    return 1
  fi
  missing=$(host_packages_missing)
  if [ -n "$missing" ]; then
    echo "$who: error: still missing after the install: $(host_packages_listed "$missing")" >&2
    return 1
  fi
  echo "$who: installed $packages"
}

# host_packages_listed LINES: the lines of host_packages_missing on one line.
host_packages_listed() {
  paste -sd',' <<<"$1" | sed 's/,/, /g'
}
