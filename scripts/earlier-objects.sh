#!/usr/bin/env bash
# Writes db/upgrade/earlier-objects: the objects of the account-set template of
# every revision of the main line that changed db/account, up to the one given
# (default: main), one identity a line, sorted. A set made by a build before
# its template listed its own objects (XTSystemObjects) is upgraded with this
# list as the system's: whatever else the set holds is the firm's own and is
# carried into the new schema. Run once the build is made (it uses
# build/tools/mktemplate and the build's program folder), on a machine whose
# database server the build uses; each revision's template is made in a
# database of its own and dropped (some 40 s a revision).
#
#   scripts/earlier-objects.sh [revision]
set -euo pipefail
cd "$(dirname "$0")/.."
tip=${1:-main}
tool=build/tools/mktemplate
program=build/bin
out=db/upgrade/earlier-objects
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rev in $(git log --format=%h --first-parent "$tip" -- db/account); do
  mkdir -p "$work/$rev"
  git archive "$rev" db/account | tar -x -C "$work/$rev"
  if ! "$tool" --objects "$program" "$work/$rev/db/account" > "$work/$rev.txt"; then
    echo "earlier-objects: the template of $rev could not be made" >&2
    exit 1
  fi
  echo "$rev: $(wc -l < "$work/$rev.txt") objects" >&2
done
{
  echo "# The objects of the account-set templates of the main line up to $(git rev-parse --short "$tip"), made by"
  echo "# scripts/earlier-objects.sh: the system's objects of a set made before XTSystemObjects listed them."
  cat "$work"/*.txt | LC_ALL=C sort -u
} > "$out"
echo "earlier-objects: $(grep -vc '^#' "$out") objects in $out" >&2
