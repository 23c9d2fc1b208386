#!/usr/bin/env bash
# Lays out (or refreshes) a local installation under a serve root:
#
#   <root>/qvinst/          installation directory     C:\qvinst\
#   <root>/htdocs/          web document root          C:\htdocs\
#   <root>/cgi-bin/qv/      the programs and libraries C:\cgi-bin\qv\
#   <root>/cgi-bin/qv/qvi/  the installation pointer file qvi.cfg
#   <root>/shares/          folders to publish as roots C:\shares\
#   <root>/apache/          the web server's own configuration, logs, pid
#
# The programs see the serve root as drive C: (QUORVEL_DRIVES="C=<root>").
# Programs, libraries, pages, images, language libraries, help and message
# pages are refreshed from the build and the site on every run; the
# configuration, logs, custom files and shares are kept, so a second run
# keeps the installation and its accounts.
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
bin="$build/bin"
root=$(serve_root_path "$1")

umask 022
mkdir -p "$root"
chmod 755 "$root"

inst="$root/qvinst"
docroot="$root/htdocs"
scripts="$root/cgi-bin"
mkdir -p "$inst" "$docroot" "$scripts/qv/qvi" "$root/shares" "$root/apache/logs" "$root/apache/run"

# The programs and their two libraries; the desktop programs stay out.
for name in "${QV_CGI_PROGRAMS[@]}" wtslob.dll wtmdb.dll; do
  if [[ -f "$bin/$name" ]]; then
    cp --remove-destination "$bin/$name" "$scripts/qv/$name"
  fi
done

# Static pages and images under the document root.
if [[ -d "$top/site/docroot" ]]; then
  cp -R --remove-destination "$top/site/docroot/." "$docroot/"
fi
mkdir -p "$docroot/qv" "$docroot/images/qv/cimg" "$docroot/images/qv/qvimg"

# Files of the installation directory that come with the system (language
# libraries, help and message pages): refreshed, never the configuration.
if [[ -d "$top/site/install" ]]; then
  cp -R --remove-destination "$top/site/install/." "$inst/"
fi
# The language resource libraries (qveng.dll, ...) that the build makes.
mkdir -p "$inst/rsc"
for dll in "$bin"/qv*.dll; do
  [[ -f "$dll" ]] && cp --remove-destination "$dll" "$inst/rsc/"
done

# Folders, main configuration, built-in administrator and pointer file.
setup="$build/tools/qvsetup"
if [[ -x "$setup" ]]; then
  QUORVEL_DRIVES="C=$root" "$setup" 'C:\qvinst\' 'C:\cgi-bin\qv' 'C:\htdocs\'
else
  echo "layout: $setup is not built; the installation has no configuration yet" >&2
fi

# Only the web server's user may read or write the configuration.
[[ -d "$inst/cfg" ]] && chmod -R go-rwx "$inst/cfg"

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
  for d in "$docroot" "$scripts/qv" "$inst/rsc" "$root/shares"; do
    if ! runuser -u "$user" -- test -x "$d"; then
      echo "layout: $user cannot enter $d; choose a serve root that every user can reach (such as /srv/quorvel)" >&2
      exit 1
    fi
  done
fi
