#!/usr/bin/env bash
# make_backup_zip_seeds.sh [BUILD_DIR]: rewrites the three backup archives under
# fuzz/corpus/backup_zip/ (seeds for the archive readers' targets) with a built
# varnell-devtools (default build/test): an empty data directory's export, a full one without
# recordings, and the same with two recordings. Each run gives new ids and times; commit the
# result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/test}")
devtools="$build/tools/varnell-devtools"
out="$root/fuzz/corpus/backup_zip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$out" "$work/empty" "$work/full"
rm -f "$out"/*.gt7backup
"$devtools" backup export "$out/empty.gt7backup" --data-dir "$work/empty" >/dev/null

d="$work/full"
mkdir -p "$d/tracks" "$d/tracks-acc" "$d/versions" "$d/track-packs" "$d/recordings/2024"
printf '{"theme":"dark","consoleIp":"127.0.0.1"}' >"$d/settings.json"
printf '{"theme":"light"}' >"$d/settings.bak1"
printf '{"version":1,"goals":[]}' >"$d/training.json"
printf '{"screens":[]}' >"$d/dashboard.json"
printf '{"screens":[]}' >"$d/dashboard.bak1"
printf '{"screens":[]}' >"$d/dashboard-acc.json"
printf '{"name":"Monza","points":[]}' >"$d/tracks/monza.json"
printf '{"name":"Spa","points":[]}' >"$d/tracks-acc/spa.json"
printf '{"screens":[]}' >"$d/versions/1700000000000.json"
printf '{"label":"before"}' >"$d/versions/1700000000000.meta"
printf 'GT7REC-seed-a' >"$d/recordings/a.gt7rec"
printf 'GT7REC-seed-b' >"$d/recordings/2024/b.gt7rec"
"$devtools" db open --data-dir "$d" >/dev/null
sqlite3 "$d/gt7.db" "INSERT INTO sessions(id,started_ms,ended_ms,car_code,car_name,track_name,\
source,recording_path,status) VALUES('s1',1,2,24,'Car','Monza','live','$d/recordings/a.gt7rec',\
'closed'),('s2',3,4,24,'Car','Spa','live','$d/recordings/2024/b.gt7rec','closed');"
"$devtools" backup export "$out/full.gt7backup" --data-dir "$d" >/dev/null
"$devtools" backup export "$out/recordings.gt7backup" --recordings --data-dir "$d" >/dev/null
ls -l "$out"
