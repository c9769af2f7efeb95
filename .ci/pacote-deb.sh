#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, checked with lintian, then installed
# with apt-get on a fresh Debian 12 (a minimal debootstrap, in a chroot in its own mount
# namespace, so nothing of this machine is installed or changed). There it must print its
# version, preview a merge of the demo installation, open its window from /opt/Zirel under Xvfb
# and be removed cleanly.
#
# Expects build/ from scripts/testa.sh. The fresh system and the downloaded packages are kept
# in $VARDELO_CI_CACHE (default /var/cache/vardelo-ci) for the next run; the system is copied
# before each use, never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

cache=${VARDELO_CI_CACHE:-/var/cache/vardelo-ci}
espelho=${VARDELO_CI_ESPELHO:-http://deb.debian.org/debian}

ci() { echo "ci/pacote: $*" >&2; }

cmake --build build -j2
rm -f build/vardelo_*.deb
(cd build && cpack -G DEB)
versao=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
pacote=build/vardelo_${versao}_amd64.deb
[[ -f $pacote ]] || { ci "no $pacote"; exit 1; }
ci "lintian $pacote"
lintian --fail-on error "$pacote" >"$pacote.lintian" 2>&1 || status_lintian=$?
grep -v "running with root privileges" "$pacote.lintian" >&2 || true
((${status_lintian:-0} == 0)) || { ci "FAIL: lintian reports errors"; exit 1; }

# A fresh Debian 12, made once.
if [[ ! -x $cache/bookworm/usr/bin/apt-get ]]; then
    ci "debootstrap bookworm (kept in $cache/bookworm)"
    rm -rf "$cache/bookworm.novo"
    mkdir -p "$cache"
    debootstrap --variant=minbase bookworm "$cache/bookworm.novo" "$espelho" >"$cache/debootstrap.log" 2>&1 ||
        { tail -n 20 "$cache/debootstrap.log" >&2; exit 1; }
    mv "$cache/bookworm.novo" "$cache/bookworm"
fi
mkdir -p "$cache/apt-arquivos/partial"

trabalho=$(mktemp -d /var/tmp/vardelo-ci-deb.XXXXXX)
trap 'rm -rf -- "$trabalho"' EXIT
sistema=$trabalho/sistema
cp -a "$cache/bookworm" "$sistema"
cp /etc/resolv.conf "$sistema/etc/resolv.conf"
cp "$pacote" "$sistema/tmp/"

# The demo installation's databases, made here (same Firebird 3 on-disk format); its settings
# files then name them where the fresh system sees them.
build/tools/vardelo-demo-bancos "$trabalho/demo" >/dev/null
sed -i "s|$trabalho/demo|/tmp/demo|" "$trabalho/demo"/*/BaseZirel.ini

# What runs inside the fresh system.
cat >"$sistema/tmp/teste-pacote.sh" <<'TESTE'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
falha() { echo "ci/pacote: FAIL: $*" >&2; exit 1; }
apt-get update -qq
echo "ci/pacote: apt-get install ./$(basename /tmp/vardelo_*.deb) (only what it declares)"
apt-get install -y -qq --no-install-recommends /tmp/vardelo_*.deb >/tmp/apt.log || { tail -n 30 /tmp/apt.log; exit 1; }

[[ "$(readlink -f /usr/bin/vardelo-cli)" == /opt/Zirel/vardelo-cli ]] || falha "link /usr/bin/vardelo-cli"
[[ "$(readlink -f /usr/bin/vardelo)" == /opt/Zirel/vardelo ]] || falha "link /usr/bin/vardelo"
grep -qx 'Exec=/opt/Zirel/vardelo' /usr/share/applications/vardelo.desktop || falha "desktop entry"
[[ "$(vardelo-cli --version)" == "vardelo-cli $VERSAO" ]] || falha "vardelo-cli --version"
[[ "$(env -u DISPLAY vardelo --version)" == "vardelo $VERSAO" ]] || falha "vardelo --version"
zcat /usr/share/man/man1/vardelo-cli.1.gz | grep -q 'simular' || falha "man page"
echo "ci/pacote: versions, links, desktop entry and man page as expected"

# Tools for the checks only, installed after the package: the embedded engine for the demo's
# local files, a virtual display, and the Tahoma the package recommends.
apt-get install -y -qq --no-install-recommends firebird3.0-server-core xvfb fonts-wine >/tmp/apt2.log ||
    { tail -n 30 /tmp/apt2.log; exit 1; }

export ISC_USER=SYSDBA ISC_PASSWORD=demo
cd /
vardelo-cli --pasta /tmp/demo --simular >/tmp/previa.txt 2>/tmp/previa.err || { cat /tmp/previa.err; falha "preview"; }
grep -q "Simulação concluída" /tmp/previa.txt || { cat /tmp/previa.txt; falha "preview text"; }
tail -n 3 /tmp/previa.txt

# The window from /opt/Zirel, on the demo installation placed there.
cp -a /tmp/demo/. /opt/Zirel/
Xvfb :57 -screen 0 1024x768x24 -fbdir /tmp -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
sleep 2
DISPLAY=:57 vardelo >/tmp/janela.log 2>&1 &
janela=$!
sleep 6
kill -0 "$janela" 2>/dev/null || { cat /tmp/janela.log; falha "the window ended at start"; }
cp /tmp/Xvfb_screen0 /tmp/tela.xwd
kill "$janela" "$xvfb" 2>/dev/null || true
wait "$janela" "$xvfb" 2>/dev/null || true
echo "ci/pacote: the window runs from /opt/Zirel"

for item in /tmp/demo/*; do
    rm -rf -- "/opt/Zirel/$(basename "$item")"
done
apt-get remove -y -qq vardelo >/tmp/apt3.log || { cat /tmp/apt3.log; exit 1; }
[[ ! -e /opt/Zirel && ! -e /usr/bin/vardelo && ! -e /usr/bin/vardelo-cli ]] || falha "files left after apt-get remove"
[[ -z "$(dpkg-query -W -f='${db:Status-Status}' vardelo 2>/dev/null | grep -v not-installed)" ]] ||
    falha "dpkg still lists vardelo"
echo "ci/pacote: apt-get remove left nothing"
TESTE
cp -a "$trabalho/demo" "$sistema/tmp/demo"

ci "installing in a fresh Debian 12"
unshare --mount --propagation private -- /bin/bash -c '
    set -e
    s=$1
    mount -t proc proc "$s/proc"
    mount --rbind /dev "$s/dev"
    mount --bind "$2" "$s/var/cache/apt/archives"
    exec chroot "$s" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root VERSAO="$3" \
        /bin/bash /tmp/teste-pacote.sh' sh "$sistema" "$cache/apt-arquivos" "$versao"

# What the window showed, for a person to look at.
mkdir -p build/ci
convert "xwd:$sistema/tmp/tela.xwd" build/ci/janela-pacote.png
cores=$(convert build/ci/janela-pacote.png -format '%k' info:)
((cores > 8)) || { ci "FAIL: the screen is blank ($cores colours)"; exit 1; }
ci "screenshot: build/ci/janela-pacote.png ($cores colours)"
