#!/usr/bin/env bash
# Builds the Debian package kvt_<version>_<arch>.deb from a release build of its own, compiled
# with Debian's hardening flags, and checks it with lintian when lintian is installed.
#   scripts/package.sh                          writes build/deb/kvt_<version>_<arch>.deb
#   KVT_PACKAGE_BUILD_DIR=dir scripts/package.sh   builds in dir instead
# Install the result with: sudo apt install ./build/deb/kvt_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=${KVT_PACKAGE_BUILD_DIR:-build/deb}

# The flags Debian builds its own packages with: fortified libc calls, stack protection, a
# read-only GOT.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -f "$build"/kvt_*.deb
(cd "$build" && cpack -G DEB)

debs=("$build"/kvt_*.deb)
deb=${debs[0]}
echo
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
if command -v lintian >/dev/null; then
    # lintian ends with a failure status when it finds an error.
    lintian --info "$deb"
    echo "lintian: no errors."
else
    echo "lintian is not installed (apt-get install lintian); the package was not checked."
fi
echo "Built $deb"
