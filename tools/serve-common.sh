# Shared by tools/layout.sh, tools/apache-conf.sh and tools/serve.sh.

# The user the web server's processes run as when it is started as root.
QV_SERVE_USER=www-data

# The absolute form of a serve root. Refuses characters that the drive table
# or the web server's configuration cannot carry.
serve_root_path() {
  local p=$1
  [[ "$p" == /* ]] || p="$PWD/$p"
  mkdir -p "$p"
  p=$(cd "$p" && pwd -P)
  if [[ "$p" =~ [\;\"\\[:space:][:cntrl:]] || "$p" == "/" ]]; then
    echo "serve root '$p': choose a folder whose path has no blanks, quotes, ';' or '\\'" >&2
    return 1
  fi
  printf '%s\n' "$p"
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
