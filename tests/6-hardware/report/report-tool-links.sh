#!/bin/sh
# mavrel-report writes to the path it is given through the user's own links (a "~/Documents" kept elsewhere) and
# through no one else's: a link in a folder all may write is refused. Everything lies in a private temporary folder.
set -u
tool=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/home" "$dir/real" "$dir/shared"
chmod 0755 "$dir/home"
chmod 0777 "$dir/shared"
# Relative links: the way to their target stays inside the private folder, not through the shared /tmp.
ln -s ../real "$dir/home/Documents"
ln -s ../real "$dir/shared/out"
"$tool" "$dir/home/Documents/own.pdf" >/dev/null || { echo "the user's own link was refused"; exit 1; }
[ -s "$dir/real/own.pdf" ] || { echo "nothing written behind the user's own link"; exit 1; }
if "$tool" "$dir/shared/out/other.pdf" >/dev/null 2>&1; then
  echo "a link in a folder all may write was followed"
  exit 1
fi
[ ! -e "$dir/real/other.pdf" ] || { echo "written behind a link anyone could have placed"; exit 1; }
exit 0
