# Shared by tools/layout.sh, tools/apache-conf.sh and tools/serve.sh.

# The user the web server's processes run as when it is started as root.
QV_SERVE_USER=www-data

# The absolute form of a serve root, made when it does not exist yet.
# Refuses, before making anything, characters that the drive table or the
# web server's configuration cannot carry, and a root that the web server's
# user could not reach.
serve_root_path() {
  local p=$1
  [[ "$p" == /* ]] || p="$PWD/$p"
  p=$(realpath -m -- "$p")
  if [[ "$p" =~ [\;\"\\[:space:][:cntrl:]] || "$p" == "/" ]]; then
    echo "serve root '$p': choose a folder whose path has no blanks, quotes, ';' or '\\'" >&2
    return 1
  fi
  serve_root_reachable "$p" || return 1
  (umask 022 && mkdir -p -- "$p") || return 1
  printf '%s\n' "$p"
}

# Started as root, the web server's processes run as QV_SERVE_USER, which
# must enter every folder on the way to the serve root (the root itself and
# what the layout makes in it are opened to it by the layout). Names the
# first folder on the way that it cannot enter.
serve_root_reachable() {
  local root=$1 dir="" part
  [[ $(id -u) -eq 0 ]] || return 0
  if ! getent passwd "$QV_SERVE_USER" >/dev/null; then
    echo "the user $QV_SERVE_USER, as whom the web server runs the programs, does not exist (it comes with the apache2 package)" >&2
    return 1
  fi
  local -a parts
  IFS=/ read -r -a parts <<<"${root%/*}"
  for part in "${parts[@]}"; do
    [[ -n "$part" ]] || continue
    dir+=/$part
    # A folder still to be made is made for every user to enter.
    [[ -d "$dir" ]] || return 0
    if ! runuser -u "$QV_SERVE_USER" -- test -x "$dir"; then
      echo "serve root '$root': the web server's user $QV_SERVE_USER cannot enter $dir, so it could not reach the site; choose a serve root that every user can reach (such as /srv/quorvel), or let $QV_SERVE_USER enter $dir" >&2
      return 1
    fi
  done
  return 0
}

# Refuses a QUORVEL_ANSI_CODEPAGE that the programs cannot carry (they would
# refuse to start with it).
check_codepage() {
  case "${QUORVEL_ANSI_CODEPAGE:-}" in
    ""|1252|28591|65001) return 0 ;;
  esac
  echo "QUORVEL_ANSI_CODEPAGE=$QUORVEL_ANSI_CODEPAGE: not a code page the programs can use; set 1252 (the default), 28591 or 65001, or leave it unset" >&2
  return 1
}

# Refuses a QUORVEL_PORT that is not a port number.
check_port() {
  local port=${QUORVEL_PORT:-}
  [[ -z "$port" ]] && return 0
  [[ "$port" =~ ^[0-9]{1,5}$ ]] && ((10#$port >= 1 && 10#$port <= 65535)) && return 0
  echo "QUORVEL_PORT=$port: a port number from 1 to 65535, or leave it unset" >&2
  return 1
}
