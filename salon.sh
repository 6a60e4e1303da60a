#!/usr/bin/env bash
# Sets up a Debian 12 machine for the salon front-desk system, builds it, and
# either starts the program (run), runs the whole test suite (test) or makes
# the Debian package and prints its path (package).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev libgl-dev
  libsqlcipher-dev sqlcipher libssl-dev libsodium-dev libfreexl-dev libxlsxwriter-dev libzip-dev
  fonts-noto-cjk fonts-wqy-microhei poppler-utils unzip libspreadsheet-writeexcel-perl libexcel-writer-xlsx-perl
  xvfb xauth openbox imagemagick xdotool ca-certificates qt6-translations-l10n
  libpq-dev postgresql-15 postgresql-client-15
  dpkg-dev file lintian
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build
}

case "${1:-}" in
  run)
    install_missing
    build
    exec ./build/wolan-salon
    ;;
  test)
    install_missing
    build
    cd build
    # The suite twice: on the data file, then on a private PostgreSQL 15
    # cluster (stopped and removed at the end, whatever the outcome).
    failed=0
    echo "== the suite on the data file"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" || failed=1
    state=$(mktemp -d /tmp/salon-suite.XXXXXX)
    trap 'bash ../tests/pgcluster.sh stop "$state"; rm -rf "$state"' EXIT
    echo "== the suite on a PostgreSQL server"
    bash ../tests/pgcluster.sh start "$state" || failed=1
    if [ -f "$state/conninfo" ]; then
      # The cluster of the run serves every test: the tests' own fixture stays out.
      WOLAN_TEST_SERVER=$(cat "$state/conninfo") PGPASSFILE="$state/pgpass" QT_QPA_PLATFORM=offscreen \
        ctest --output-on-failure -j"$(nproc)" -E '^pg_cluster_' -FA pg_cluster || failed=1
    else
      echo "no PostgreSQL server for the second run"
      failed=1
    fi
    exit $failed
    ;;
  package)
    install_missing
    build
    (cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log >&2; exit 1; }
    ls -1t "$PWD"/build/wolan-salon_*.deb | head -n1
    ;;
  *)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
