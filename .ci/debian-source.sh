# Sourced by .ci/install-deps, .ci/debian-package and the cross scripts
# (.ci/cross-common.sh): Debian packages installed where the machine lacks
# them, and libraries Debian has no package of in the form needed, made from
# Debian's own source packages of them (install-deps: the static libspng of
# the fully static tileconv; Windows: libspng, and libmicrohttpd in
# .ci/cross-windows; Linux on arm64: libspng).

# Runs a command as root: directly when root, else through sudo.
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "run as root, or run: $*" >&2
    return 1
  fi
}

# Installs the Debian packages given, if any.
install_packages() {
  [ $# -eq 0 ] && return 0
  echo "installing: $*" >&2
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

# Installs those of the Debian packages given that dpkg does not list as
# installed.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  install_packages "${missing[@]}"
}

# The sources come through an apt configuration of a work folder's own: the
# machine's Debian package entries, copied with their type made deb-src, so
# only the package registry needs to be reachable and the machine's apt
# configuration is left as it is. Needs dpkg-dev (apt-get source unpacks
# with dpkg-source); no root.

#   debian_source WORK PACKAGE [VERSION]
#
# Unpacks Debian's source package PACKAGE under WORK/apt/source and prints
# its folder: of Debian version VERSION where given and the registry still
# has it, else the newest.
debian_source() {
  local work=$1 package=$2 wanted=${3:-}
  local apt=$work/apt
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/source"
  : > "$apt/none.list"
  local found=no
  for entry in /etc/apt/sources.list.d/*.sources; do
    [ -f "$entry" ] || continue
    grep -q '^URIs:.*debian' "$entry" || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$entry" > "$apt/parts/$(basename "$entry")"
    found=yes
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb .*debian' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' > "$apt/parts/sources.list" || true
    [ -s "$apt/parts/sources.list" ] && found=yes
  fi
  if [ "$found" = no ]; then
    echo "no Debian package entry found in /etc/apt to take $package's source from" >&2
    return 1
  fi
  local options=(-o "Dir::Etc::SourceList=$apt/none.list" -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  [ -f "$apt/updated" ] || { apt-get -qq "${options[@]}" update && : > "$apt/updated"; }
  rm -rf "$apt/source/$package"[-_]*
  (
    cd "$apt/source"
    [ -n "$wanted" ] && apt-get -qq "${options[@]}" source "$package=$wanted" >/dev/null 2>&1 && exit 0
    [ -n "$wanted" ] && echo "the registry has no source of $package $wanted, the installed one's;" \
                             "taking its newest (an upgrade of the installed package brings the two in step)" >&2
    apt-get -qq "${options[@]}" source "$package" >/dev/null
  )
  find "$apt/source" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
}

# The Debian version of the libspng PREFIX holds, empty when none.
static_spng_version() {
  local prefix=$1
  if [ -f "$prefix/lib/libspng.a" ] && [ -f "$prefix/libspng.version" ]; then
    cat "$prefix/libspng.version"
  fi
}

#   build_static_spng WORK PREFIX VERSION CC AR DESCRIPTION [COMPILER FLAG...]
#
# libspng, one C file, from its Debian source of VERSION (debian_source),
# compiled with CC and the flags and archived with AR into
# PREFIX/lib/libspng.a, with PREFIX/include/spng.h, PREFIX/lib/pkgconfig/spng.pc
# and PREFIX/libspng.version (the Debian version built) beside it.
build_static_spng() {
  local work=$1 prefix=$2 wanted=$3 cc=$4 ar=$5 description=$6
  shift 6
  local source version=""
  source=$(debian_source "$work" libspng "$wanted")
  local dsc
  dsc=$(find "$work/apt/source" -maxdepth 1 -name 'libspng_*.dsc' | head -n 1)
  [ -n "$dsc" ] && version=$(sed -nE 's/^Version: *//p' "$dsc")
  if [ -z "$source" ] || [ -z "$version" ]; then
    echo "apt-get source libspng gave no source folder in $work/apt/source" >&2
    return 1
  fi
  rm -rf "$prefix/lib/libspng.a" "$prefix/lib/pkgconfig/spng.pc" "$prefix/include/spng.h" "$prefix/libspng.version"
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  "$cc" "$@" -DSPNG_STATIC -c "$source/spng/spng.c" -o "$work/spng.o"
  "$ar" rcs "$prefix/lib/libspng.a" "$work/spng.o"
  rm -f "$work/spng.o"
  cp "$source/spng/spng.h" "$prefix/include/"
  cat > "$prefix/lib/pkgconfig/spng.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: spng
Description: PNG decoding and encoding library, $description
Version: ${version%%-*}
Libs: -L\${libdir} -lspng -lz
Cflags: -I\${includedir} -DSPNG_STATIC
PC
  echo "$version" > "$prefix/libspng.version"
}

#   static_spng_for_linux ROOT DEBIAN_ARCH CC AR
#
# The static libspng that the fully static tileconv links, for Debian
# architecture DEBIAN_ARCH (amd64, arm64), in ROOT/deps/<multiarch>/, where
# cmake/static_tool.cmake looks for it: built from the source of the
# installed libspng-dev of that architecture where missing or of another
# version, else left as it is, quietly. Compiled as Debian compiles its own:
# hardened, and without libspng's processor-specific filters (enable_opt=false
# in Debian's build).
static_spng_for_linux() {
  local root=$1 arch=$2 cc=$3 ar=$4
  local multiarch installed prefix
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH -a "$arch" 2>/dev/null)
  installed=$(dpkg-query -W -f='${Version}' "libspng-dev:$arch")
  prefix=$root/deps/$multiarch
  [ "$(static_spng_version "$prefix")" = "$installed" ] && return 0
  echo "building a static libspng $installed from Debian's source package into deps/$multiarch" >&2
  local work=$root/deps/work-$multiarch
  rm -rf "$work" && mkdir -p "$work"
  build_static_spng "$work" "$prefix" "$installed" "$cc" "$ar" "built static for the fully static tileconv" \
    -O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -DSPNG_DISABLE_OPT
  rm -rf "$work"
}
