#!/usr/bin/env bash
# The deb-src entries made from a machine's apt folder: every enabled deb entry of the release,
# in either form, with its own URI, suites, components and keyring, and nothing of another
# release, a disabled stanza or a deb-src line.
#   debsrc.sh SOURCE_DIR
set -euo pipefail
# shellcheck source=scripts/lib/debsrc.sh
source "$1/scripts/lib/debsrc.sh"
apt=$(mktemp -d)
trap 'rm -rf "$apt"' EXIT
mkdir -p "$apt/sources.list.d"
cat >"$apt/sources.list" <<'LIST'
# deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/mirror.gpg] http://mirror.example/debian bookworm main contrib
deb http://mirror.example/debian-security bookworm-security main
deb http://other.example/repo nodistro main
deb-src http://mirror.example/debian bullseye main
LIST
cat >"$apt/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a comment inside the stanza
URIs: http://proxy.example:3142/debian
Suites: bookworm bookworm-updates trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://cloud.example/apt
Suites: cloud-sdk-bookworm
Components: main
SOURCES
expected='Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main contrib
Signed-By: /usr/share/keyrings/mirror.gpg

Types: deb-src
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://proxy.example:3142/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
made=$(deb_src_entries bookworm "$apt")
if [ "$made" != "$expected" ]; then
    echo "deb-src entries made:"
    echo "$made"
    echo "expected:"
    echo "$expected"
    exit 1
fi
[ -z "$(deb_src_entries sid "$apt")" ] || { echo "entries made for a release with no deb entry"; exit 1; }
echo "deb-src entries: as expected"
