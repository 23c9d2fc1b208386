#!/usr/bin/env bash
# Serves Quorvel on this machine: installs what it needs, builds what it
# serves (the deliverables, no tests) on all cores, installs the package into
# a serve root (a relative one is taken from the current folder; by default
# serve-root in the checkout, or a folder of the checkout's own below /srv
# where the web server's user could not reach that one: see
# default_serve_root in serve-common.sh), deploys it there with the
# configuration wizard's code and runs Apache in the foreground on
# 127.0.0.1. It prints the address and the serve root. Stop it with Ctrl-C.
#
# Usage: tools/serve.sh [<serve root>]
# Settings: QUORVEL_PORT (default 8080 when free, else any free port),
# QUORVEL_ADMIN_PASSWORD, QUORVEL_EXTRA_DRIVES, QUORVEL_ANSI_CODEPAGE,
# QUORVEL_MAX_UPLOAD (see docs/serving.md).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
given_root=${1:-}
[[ -z "$given_root" || "$given_root" == /* ]] || given_root="$PWD/$given_root"
cd "$top"
source "$here/serve-common.sh"
# What can be known now is refused now: before anything is built, made or
# printed.
check_codepage || exit 2
check_port || exit 2
check_max_upload || exit 2
check_admin_password || exit 2

tools/install-deps.sh
# A serve root the web server could not reach is refused before the build
# and the layout: nothing made, no password printed (the web server's user
# comes with the packages).
if [[ -z "$given_root" ]]; then
  given_root=$(default_serve_root "$top")
  if [[ "$given_root" != "$top/serve-root" ]] && ! serve_root_reachable "$top/serve-root" 2>/dev/null; then
    echo "The web server's user $QV_SERVE_USER cannot reach serve-root in this checkout; the site is served from $given_root"
  fi
fi
root=$(serve_root_path "$given_root")

# (One build at a time in the build folder: another command's build there
# is waited for.)
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -- --target qv_deliverables -j "$(nproc)"

if [[ -n "${QUORVEL_PORT:-}" ]]; then
  port=$((10#$QUORVEL_PORT))
elif ! port_taken 8080; then
  port=8080
else
  port=$(node -e '
    const s = require("net").createServer();
    s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });
  ')
fi

tools/layout.sh "$root" "$top/build"
tools/apache-conf.sh "$root" "$port"

cat <<EOF

Quorvel is served at   http://127.0.0.1:$port/qv/
Entry page             http://127.0.0.1:$port/cgi-bin/qv/qv.exe
Serve root             $root (drive C: of the programs)
Web server log         $root/apache/logs/error.log
Programs' logs         $root/qvinst/log/
Stop with Ctrl-C.

EOF
exec apache2 -DFOREGROUND -f "$root/apache/httpd.conf"
