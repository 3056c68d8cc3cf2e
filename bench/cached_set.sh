# Sourced by the benches that share the data-set cache: a set made once, in a folder of its own
# beside its name and moved there when whole (DICOMDIR included), so that a maker killed half-way
# leaves no set that looks done. The caller holds the cache's lock.
#
# make_cached_set DIR DICOM_DUMP MESSAGE MAKER...: nothing when DIR holds a DICOMDIR; else prints
# MESSAGE, runs MAKER with the word {} replaced by the folder it writes into, builds that folder's
# DICOMDIR with DICOM_DUMP --build and moves the folder to DIR.
make_cached_set() {
  local dir=$1 dump=$2 message=$3 word
  shift 3
  [ -f "$dir/DICOMDIR" ] && return 0
  echo "$message"
  local part="$dir.tmp.$$" maker=()
  for word in "$@"; do [ "$word" = "{}" ] && maker+=("$part") || maker+=("$word"); done
  rm -rf "$part" && mkdir -p "$part"
  "${maker[@]}"
  "$dump" --build "$part" >/dev/null
  rm -rf "${dir:?}" && mv "$part" "$dir"
}
