#!/usr/bin/env bash
# Fetches Debian source packages and unpacks each one's upstream tarball.
#
#   scripts/fetch-debian-sources.sh CACHE DEST REQUEST...
#
# REQUEST is package[/release][:member-pattern]: the upstream tarball of package (of that release)
# is unpacked into DEST/package, only the members that match the pattern when one is given. A
# package already unpacked there is left as it is, so a second run fetches nothing. apt-get reads a
# list of its own: deb-src entries for the machine's deb entries, with its lists and downloads kept
# in CACHE (/etc/apt stays untouched); runs that share CACHE take their turns.
#
# Some mirrors lack a Debian diff or a .dsc (libvorbisidec's diff, libpng's security .dsc):
# apt-get source then fails after the upstream tarball has arrived, which is all that is used here.
set -euo pipefail
(($# >= 3)) || { echo "usage: $0 CACHE DEST REQUEST..." >&2; exit 2; }
cache=$1
dest=$2
shift 2
mkdir -p "$cache" "$dest"
cache=$(cd "$cache" && pwd)
dest=$(cd "$dest" && pwd)
apt_dir=$cache/apt
downloads=$cache/downloads

wanted=()
for request in "$@"; do
  package=${request%%:*}
  [ -f "$dest/${package%%/*}/.unpacked" ] || wanted+=("$request")
done
((${#wanted[@]})) || exit 0

mkdir -p "$apt_dir" "$downloads"
exec 9>"$apt_dir/lock"
flock 9

# The deb-src list, made again each time from the machine's current deb entries.
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
rm -f "$apt_dir/parts/"*
: >"$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
fi
for f in /etc/apt/sources.list.d/*.list; do
  [ -e "$f" ] || continue
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >"$apt_dir/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
src_apt=(apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list"
         -o Dir::Etc::SourceParts="$apt_dir/parts" -o Dir::State::Lists="$apt_dir/lists"
         -o Dir::Cache::Archives="$apt_dir/archives" -o APT::Sandbox::User=root
         -o Acquire::Retries=3)
# Without the archive (no network), the upstream tarballs downloaded before still serve.
if ! "${src_apt[@]}" update >"$apt_dir/update.log" 2>&1; then
  cat "$apt_dir/update.log" >&2
  echo "$0: apt-get update failed; using the source packages downloaded before, if any" >&2
fi

for request in "${wanted[@]}"; do
  package=${request%%:*}
  members=()
  [ "$package" = "$request" ] || members=(--wildcards "${request#*:}")
  name=${package%%/*}
  (cd "$downloads" && "${src_apt[@]}" source --download-only "$package" >/dev/null 2>&1) || true
  orig=$(ls "$downloads/${name}_"*.orig.tar.* 2>/dev/null | sort -V | tail -n 1)
  [ -n "$orig" ] || { echo "no upstream source of $name" >&2; exit 1; }
  # Unpacked beside its place and moved there whole: an interrupted run leaves no half folder.
  rm -rf "${dest:?}/${name:?}" "$dest/$name.partial"
  mkdir -p "$dest/$name.partial"
  tar xf "$orig" -C "$dest/$name.partial" --strip-components=1 "${members[@]}"
  basename "$orig" >"$dest/$name.partial/.unpacked"
  mv "$dest/$name.partial" "$dest/$name"
done
