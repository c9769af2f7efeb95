#!/usr/bin/env bash
# Installs what Vardelo needs to build, test and run on Debian 12 (with --ci: and to package it).
# Safe to run again: apt-get is skipped when every package is already installed.
set -euo pipefail

pacotes=(
    # Firebird 3: server for the remote tests, client library, ibase.h, isql-fb/fbsvcmgr
    firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
    # The merge journal (SQLite)
    libsqlite3-dev sqlite3
    # Build and tests
    cmake g++ make libgtest-dev googletest clang-format
    # Backtraces of a program the tests run that dies of a signal (tests/cli/Processo.cpp)
    gdb
    # Wall time and peak memory for bench/mede.sh (/usr/bin/time -v)
    time
    # Qt 6 Widgets and Test (qt6-base-dev brings Qt6Test's CMake files; Qt6Gui needs the GL headers)
    qt6-base-dev qt6-qpa-plugins libgl-dev
    # Window screenshots and a virtual display, with a real window manager (openbox) to show
    # how boxes stack over the main window; xprop (x11-utils) reads the stacking order and
    # xdotool clicks the window for scripts/telas.sh
    xvfb xauth imagemagick fonts-dejavu-core openbox x11-utils xdotool
    # A metric-compatible Tahoma for the window, where the system has none
    fonts-wine
    # Package dependencies (dpkg-shlibdeps) and the man page, made by every build
    dpkg-dev help2man
)
# With --ci, also what .ci/run needs for the packages:
if [[ "${1:-}" == --ci ]]; then
    pacotes+=(
        # Debian package checks and a fresh Debian 12 to install it in
        lintian debootstrap
        # Windows terminal front end: cross compiler (POSIX threads, for std::thread) and wine
        g++-mingw-w64-x86-64-posix wine64 unzip
        # SQLite for the cross build, made from Debian's source (scripts/sqlite-mingw.sh)
        tcl
        # ss, to see which programs connect to the system server during the tests
        iproute2
    )
fi

faltando=()
for p in "${pacotes[@]}"; do
    estado=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    if [[ "$estado" != installed ]]; then
        faltando+=("$p")
    fi
done

if ((${#faltando[@]} == 0)); then
    echo "instala.sh: all packages already installed."
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "instala.sh: missing packages (${faltando[*]}); run as root." >&2
    exit 1
fi

echo "instala.sh: installing ${faltando[*]}"
export DEBIAN_FRONTEND=noninteractive
# The server's postinst asks for a SYSDBA password through debconf; with the noninteractive
# frontend it is left unset. The tests never use SYSDBA over the network: they make their own
# login (scripts/servidor-teste.sh).
apt-get update
apt-get install -y --no-install-recommends "${faltando[@]}"
