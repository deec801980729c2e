#!/usr/bin/env bash
# Runs a program (a benchmark) as the user "bench" (uid 4000, its private group 4000) with N accounts listed by the
# name service's files: the system's own /etc/passwd and /etc/group, the bench user and generated accounts, each
# with its private group, and a group of five members for every twenty accounts, bound over the real files in a
# mount namespace of the run's own (the real files are never written; /run gets a tmpfs there, so no daemon answers
# from them). As root. $MAVREL_BENCH_GROUP_SOURCES, when set, is the "group:" line of an nsswitch.conf bound there
# too ("group: compat", or "files mavrelfix": the tests' own module standing for a directory that lists no group,
# answering a group by its id and each login's groups in $MAVREL_BENCH_DIRECTORY_DELAY_US microseconds, 1,000
# unless set; its groups are one for every twenty accounts, naming five of them; it is looked for in
# $MAVREL_BENCH_NSS_DIR, build/nss-fixture unless set).
# Usage: bench/names/listed_accounts.sh N program [arguments...]
set -euo pipefail
[ "$#" -ge 2 ] || { echo "usage: $0 N program [arguments...]" >&2; exit 2; }
count=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$count" "$work" <<'PY'
import sys
count, work = int(sys.argv[1]), sys.argv[2]
passwd = [l for l in open('/etc/passwd').read().splitlines() if l]
group = [l for l in open('/etc/group').read().splitlines() if l]
passwd.append('bench:x:4000:4000::/tmp:/bin/sh')
group.append('bench:x:4000:')
extra = max(0, count - len(passwd))
directory = []
for i in range(extra):
    passwd.append(f'u{i}:x:{10000 + i}:{10000 + i}::/nonexistent:/usr/sbin/nologin')
    group.append(f'u{i}:x:{10000 + i}:')
    if i % 20 == 19:
        group.append(f'team{i // 20}:x:{50000 + i // 20}:' + ','.join(f'u{j}' for j in range(i - 4, i + 1)))
        directory.append(f'lab{i // 20}:x:{70000 + i // 20}:' + ','.join(f'u{j}' for j in range(i - 9, i - 4)))
open(f'{work}/passwd', 'w').write('\n'.join(passwd) + '\n')
open(f'{work}/group', 'w').write('\n'.join(group) + '\n')
open(f'{work}/directory', 'w').write('\n'.join(directory) + '\n')
print(f'{len(passwd)} accounts, {len(group)} groups', file=sys.stderr)
PY
printf 'passwd: files\ngroup: %s\n' "${MAVREL_BENCH_GROUP_SOURCES:-files systemd}" > "$work/nsswitch.conf"
chmod 755 "$work"
chmod 644 "$work/passwd" "$work/group" "$work/directory" "$work/nsswitch.conf"
case "${MAVREL_BENCH_GROUP_SOURCES:-}" in
  *mavrelfix*)
    here=$(cd "$(dirname "$0")/../.." && pwd)
    export LD_LIBRARY_PATH=${MAVREL_BENCH_NSS_DIR:-$here/build/nss-fixture}
    export MAVREL_NSS_FIXTURE="$work/directory" MAVREL_NSS_FIXTURE_DELAY_US=${MAVREL_BENCH_DIRECTORY_DELAY_US:-1000}
    [ -f "$LD_LIBRARY_PATH/libnss_mavrelfix.so.2" ] || { echo "no libnss_mavrelfix.so.2 in $LD_LIBRARY_PATH" >&2; exit 1; }
    ;;
esac
unshare -m --propagation private sh -c '
  mount --bind "$1/passwd" /etc/passwd && mount --bind "$1/group" /etc/group || exit 1
  if [ -n "${MAVREL_BENCH_GROUP_SOURCES:-}" ]; then mount --bind "$1/nsswitch.conf" /etc/nsswitch.conf || exit 1; fi
  mount -t tmpfs tmpfs /run || exit 1
  shift
  exec setpriv --reuid=4000 --regid=4000 --clear-groups -- "$@"' sh "$work" "$@"
