# Sourced by .ci/install-deps (Linux, for the fully static tileconv) and by
# .ci/cross (Windows): builds a static libspng from Debian's own source
# package of it. Debian ships libspng as a shared library only.
#
#   build_static_spng WORK PREFIX CC AR DESCRIPTION [COMPILER FLAG...]
#
# The source comes through an apt configuration of WORK's own: the machine's
# Debian package entries, copied with their type made deb-src, so only the
# package registry needs to be reachable and the machine's apt configuration
# is left as it is. libspng is one C file: compiled with CC and the flags,
# archived with AR into PREFIX/lib/libspng.a, with PREFIX/include/spng.h and
# PREFIX/lib/pkgconfig/spng.pc beside it, and PREFIX/libspng.version naming
# the Debian version it was built from. The version taken is the installed
# libspng-dev's where the registry still has its source, else the newest.
# Needs dpkg-dev (apt-get source unpacks with dpkg-source); no root.

# The Debian version of the libspng PREFIX holds, empty when none.
static_spng_version() {
  local prefix=$1
  [ -f "$prefix/lib/libspng.a" ] && [ -f "$prefix/libspng.version" ] && cat "$prefix/libspng.version"
  return 0
}

build_static_spng() {
  local work=$1 prefix=$2 cc=$3 ar=$4 description=$5
  shift 5
  local apt=$work/apt
  rm -rf "$apt" && mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/source"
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
    echo "no Debian package entry found in /etc/apt to take libspng's source from" >&2
    return 1
  fi
  local options=(-o "Dir::Etc::SourceList=$apt/none.list" -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get -qq "${options[@]}" update
  local installed
  installed=$(dpkg-query -W -f='${Version}' libspng-dev 2>/dev/null || true)
  (
    cd "$apt/source"
    [ -n "$installed" ] && apt-get -qq "${options[@]}" source "libspng=$installed" >/dev/null 2>&1 && exit 0
    [ -n "$installed" ] && echo "the registry has no source of libspng $installed, the installed libspng-dev's;" \
                                "taking its newest (an upgrade of libspng-dev brings the two in step)" >&2
    apt-get -qq "${options[@]}" source libspng >/dev/null
  )
  local dsc source version
  dsc=$(find "$apt/source" -maxdepth 1 -name 'libspng_*.dsc' | head -n 1)
  source=$(find "$apt/source" -mindepth 1 -maxdepth 1 -type d -name 'libspng-*' | head -n 1)
  version=$(sed -nE 's/^Version: *//p' "$dsc")
  if [ -z "$source" ] || [ -z "$version" ]; then
    echo "apt-get source libspng gave no source folder in $apt/source" >&2
    return 1
  fi
  rm -rf "$prefix"
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  "$cc" "$@" -DSPNG_STATIC -c "$source/spng/spng.c" -o "$work/spng.o"
  "$ar" rcs "$prefix/lib/libspng.a" "$work/spng.o"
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
  rm -rf "$apt" "$work/spng.o"
}
