#!/usr/bin/env bash
# Lays out (or refreshes) a local site under a serve root the way an
# administrator puts Quorvel on a web server: installs the installation
# package into <root>/qvinst and deploys it with the configuration wizard's
# own code (build/tools/qvsetup) into the web server's folders:
#
#   <root>/qvinst/          installation root          C:\qvinst\
#   <root>/htdocs/          web document root          C:\htdocs\
#   <root>/cgi-bin/qv/      the deployed programs      C:\cgi-bin\qv\
#   <root>/cgi-bin/qv/qvi/  the installation pointer file qvi.cfg
#   <root>/shares/          folders to publish as roots C:\shares\
#   <root>/apache/          the web server's own configuration, logs, pid
#
# The programs see the serve root as drive C: (QUORVEL_DRIVES="C=<root>").
# A first run deploys with New; a later run keeps the installation the way
# an upgrade does: Backup before the package is installed over it, Upgrade
# after (settings, accounts and the built-in administrator's password come
# back), then Modify to refresh every deployed file.
#
# Usage: tools/layout.sh <root> [<build dir>]
# Settings: QUORVEL_ADMIN_PASSWORD (the built-in administrator's password at
# the first set-up; otherwise one is generated and printed once).
#
# When run as root the web server's processes run as www-data: the folders
# the programs write (configuration, log, upload temporary folder, shares)
# are handed to that user.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
source "$here/serve-common.sh"

[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: $0 <root> [<build dir>]" >&2; exit 2; }
build=$(cd "${2:-$top/build}" && pwd)
root=$(serve_root_path "$1")
setup="$build/tools/qvsetup"
[[ -x "$setup" ]] || { echo "layout: $setup is not built" >&2; exit 1; }
export QUORVEL_DRIVES="C=$root"

# A password the logon form could never send is refused before anything
# is laid out.
"$setup" check-password

umask 022
mkdir -p "$root"
chmod 755 "$root"
inst="$root/qvinst"
mkdir -p "$inst" "$root/htdocs" "$root/cgi-bin" "$root/shares" "$root/apache/logs" "$root/apache/run"

# Settings of an existing installation go to cfg\original first.
if [[ -d "$inst/cfg" ]]; then
  # (A root laid out before the package existed lacks the backup folder.)
  mkdir -p "$inst/cfg/original"
  # A site that Delete took off the web server is recorded no more (nor is
  # one in a root without a records file): there is nothing to back up, and
  # the backup set already there stays.
  rc=0
  said=$("$setup" backup 'C:\qvinst' 'C:\htdocs' 'C:\cgi-bin' 2>&1 >/dev/null) || rc=$?
  if ((rc != 0)) && [[ $said != *", so there is nothing to back up"* ]]; then
    [[ -z $said ]] || printf '%s\n' "$said" >&2
    echo "layout: the backup of the installation's settings failed ($rc); nothing installed" >&2
    exit 1
  fi
fi

if ! cmake --install "$build" --prefix "$inst" >/dev/null; then
  echo "layout: installing the package into $inst failed" >&2
  exit 1
fi

# New, or Upgrade and Modify: prints the Finish page (and a generated
# password, once). A step that fails (a file that cannot be copied, say)
# fails the layout, which shows what the deployment logged.
declare -A logged=()
for f in "$inst"/log/qvsetup*.log; do
  [[ -f "$f" ]] && logged[$f]=$(stat -c %s "$f")
done
rc=0
"$setup" deploy 'C:\qvinst' 'C:\htdocs' 'C:\cgi-bin' || rc=$?
if ((rc == 3)); then
  echo "layout: the deployment into $root/htdocs and $root/cgi-bin did not complete; its log says:" >&2
  for f in "$inst"/log/qvsetup*.log; do
    [[ -f "$f" ]] && tail -c "+$((${logged[$f]:-0} + 1))" "$f" | tr -d '\r' | sed 's/^/  /' >&2
  done
  exit 3
elif ((rc != 0)); then
  echo "layout: the deployment into $root/htdocs and $root/cgi-bin could not run ($rc)" >&2
  exit "$rc"
fi

# Only the web server's user may read or write the configuration.
chmod -R go-rwx "$inst/cfg"

if [[ $(id -u) -eq 0 ]]; then
  user=$QV_SERVE_USER
  if ! getent passwd "$user" >/dev/null; then
    echo "layout: the user $user does not exist (it comes with the apache2 package)" >&2
    exit 1
  fi
  for d in "$inst/cfg" "$inst/log" "$inst/qvtmp" "$root/shares"; do
    [[ -e "$d" ]] && chown -R "$user:" "$d"
  done
  # The programs make the session key inside the installation directory on
  # first use: its group may add files there, and the sticky bit keeps the
  # rest of the folder out of their reach.
  chown "root:$(id -gn "$user")" "$inst"
  chmod 1775 "$inst"
  # The web server's user must reach the folders it serves.
  for d in "$root/htdocs" "$root/cgi-bin/qv" "$inst/rsc" "$root/shares"; do
    if ! runuser -u "$user" -- test -x "$d"; then
      echo "layout: $user cannot enter $d; choose a serve root that every user can reach (such as /srv/quorvel)" >&2
      exit 1
    fi
  done
fi
