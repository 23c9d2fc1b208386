# Shared by tools/layout.sh, tools/apache-conf.sh and tools/serve.sh.

# Debian keeps the web server and the administrator's tools (apache2,
# runuser) in the sbin folders, which a normal user's PATH leaves out.
for qv_sbin in /usr/local/sbin /usr/sbin /sbin; do
  [[ ":$PATH:" == *":$qv_sbin:"* ]] || PATH="$PATH:$qv_sbin"
done
unset qv_sbin

# The user the web server's processes run as when it is started as root.
QV_SERVE_USER=www-data

# The longest request line the web server takes, on both roads. The longest
# address the pages build is a folder address at the path limit (4,095
# bytes of path, every byte percent-encoded) with the session fields, about
# 13 KB in all. A program starts with the address in one environment string
# (REQUEST_URI), and Linux takes none over 128 KiB: a line of 127 KiB leaves
# room for the variable's name, and a longer one is answered 414 (rather
# than 500 with "Argument list too long" in the error log).
QV_REQUEST_LINE=130048

# A session stamp in a request line, as the web server's expressions read
# it, and the condition that keeps a request out of a CustomLog: marked
# "quorvel" (a program's request, or one whose Referer carries a stamp), or
# with a stamp in its line (a request refused before it was marked).
QV_STAMP_REGEX='m#\b(pts|lf)=#'
QV_LOG_CONDITION="\"expr=! (-n %{reqenv:quorvel} || %{THE_REQUEST} =~ $QV_STAMP_REGEX)\""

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

# The serve command's serve root when none is given, for the checkout <top>:
# serve-root in the checkout where the web server's user can reach it (a
# normal user's web server runs as that user: always). Started as root in a
# checkout below a folder that user cannot enter (a home folder: Debian
# makes root's and every adduser's 0700), a folder of the checkout's own
# below /srv instead, which root may write and every user may enter. A site
# already laid out in either stays where it is.
default_serve_root() {
  local top=$1 own="$1/serve-root" name outside
  name=$(basename -- "$top")
  name=${name//[^A-Za-z0-9._-]/_}
  outside="/srv/quorvel-serve/$name-$(printf '%s' "$top" | sha256sum | cut -c1-8)"
  if [[ -d "$own/qvinst" ]]; then
    printf '%s\n' "$own"
  elif [[ -d "$outside/qvinst" ]]; then
    printf '%s\n' "$outside"
  elif serve_root_reachable "$own" 2>/dev/null; then
    printf '%s\n' "$own"
  else
    printf '%s\n' "$outside"
  fi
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

# The largest request body the web server passes on, from QUORVEL_MAX_UPLOAD
# (bytes, or with K, M or G, 1024-based) into QV_MAX_BODY; refuses a value
# the programs could not take (they read a content length as a 32-bit
# number: 2147483647 is the default and the most).
check_max_upload() {
  local most=2147483647 upload=${QUORVEL_MAX_UPLOAD:-2147483647} body
  if [[ ! "$upload" =~ ^([0-9]{1,10})([KkMmGg]?)$ ]]; then
    echo "QUORVEL_MAX_UPLOAD: a number of bytes, optionally followed by K, M or G" >&2
    return 1
  fi
  body=$((10#${BASH_REMATCH[1]}))
  case "${BASH_REMATCH[2]}" in
    [Kk]) body=$((body * 1024)) ;;
    [Mm]) body=$((body * 1024 * 1024)) ;;
    [Gg]) body=$((body * 1024 * 1024 * 1024)) ;;
  esac
  if ((body < 1 || body > most)); then
    echo "QUORVEL_MAX_UPLOAD: from 1 to $most bytes (the programs take no larger request)" >&2
    return 1
  fi
  QV_MAX_BODY=$body
}

# True when something answers on 127.0.0.1:<port> (a server there, or one
# on every address), so that Apache could not listen there.
port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Refuses a QUORVEL_PORT that is not a port number, or that another server
# already holds: the site would not answer there, and that server would.
check_port() {
  local port=${QUORVEL_PORT:-}
  [[ -z "$port" ]] && return 0
  if [[ ! "$port" =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
    echo "QUORVEL_PORT=$port: a port number from 1 to 65535, or leave it unset" >&2
    return 1
  fi
  if port_taken "$((10#$port))"; then
    echo "QUORVEL_PORT=$port: another server already listens on 127.0.0.1:$((10#$port)); choose a free port, or leave it unset" >&2
    return 1
  fi
  return 0
}

# Refuses, before anything is built or laid out, a QUORVEL_ADMIN_PASSWORD
# that the set-up would refuse (tools/setup/qvsetup check-password holds the
# rule; this is the same rule for the serve command's start, when nothing is
# built yet): 6 to 16 characters of the programs' code page, as the pages
# take them, with no control character and no blank at either end. Both
# single-byte code pages take the characters as Windows-1252 has them (a
# page that declares ISO-8859-1 is read and posted as Windows-1252), and
# each byte 0x80..0x9F it leaves undefined as its own control character;
# 28591 takes every control character of 0x80..0x9F as its byte.
check_admin_password() {
  [[ -v QUORVEL_ADMIN_PASSWORD ]] || return 0
  local LC_ALL=C p=$QUORVEL_ADMIN_PASSWORD charset=CP1252 held ansi why=""
  local blank=$' \t\r\n' high
  case "${QUORVEL_ANSI_CODEPAGE:-1252}" in
    28591) high=$'\x80'-$'\x9F' ;;
    65001) charset=UTF-8 ;;
    *) high=$'\x81\x8D\x8F\x90\x9D' ;;
  esac
  # The control characters the code page holds as their bytes stand as one
  # plain byte each for the conversion (iconv's Windows-1252 has none).
  held=$p
  [[ -n "${high:-}" ]] && held=${p//$'\xC2'[$high]/x}
  if [[ -z "$p" ]]; then
    why="it is empty"
  elif [[ "$blank" == *"${p:0:1}"* || "$blank" == *"${p: -1}"* ]]; then
    why="it begins or ends with a blank; the logon would never match it"
  elif ! ansi=$(iconv -f UTF-8 -t "$charset" <<<"$held" 2>/dev/null); then
    why="it holds characters the ANSI code page cannot hold"
  elif [[ "$p" =~ [[:cntrl:]] ]]; then
    why="it holds a control character"
  elif ((${#ansi} < 6 || ${#ansi} > 16)); then
    why="it is not 6 to 16 characters long, as the pages take a password"
  fi
  [[ -z "$why" ]] && return 0
  echo "QUORVEL_ADMIN_PASSWORD is refused: $why" >&2
  return 1
}
