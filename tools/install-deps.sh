# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
# Packages already present are left alone, and apt-get update runs only when
# something has to be installed.

VELDRUNE_RUN_PACKAGES=(
  cmake g++ make pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libsoil-dev libx11-dev libxrandr-dev
  libbenchmark-dev zlib1g-dev
  libgdk-pixbuf-2.0-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev
  zenity
)
VELDRUNE_TEST_PACKAGES=(
  libgtest-dev
  xvfb xauth x11-utils xdotool imagemagick libxfixes-dev
  clang libclang-rt-14-dev valgrind
  desktop-file-utils lintian dpkg-dev man-db
  clang-format
  openbox appstream
  libxtst-dev libxdamage-dev
  ffmpeg
  kdialog dbus-bin dbus-daemon
  fonts-dejavu-core fonts-wqy-microhei
)

veldrune_install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  # Another apt (an unattended upgrade, a second terminal) may hold the package
  # lock for a while: wait up to five minutes for it rather than fail at once.
  local wait_for_lock=(-o DPkg::Lock::Timeout=300)
  "${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
}
