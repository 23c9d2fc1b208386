#!/usr/bin/env bash
# Writes <root>/apache/httpd.conf: an Apache configuration of its own for a
# serve root laid out by tools/layout.sh, listening on 127.0.0.1:<port>.
#
# Requests: a body (an upload) of at most QUORVEL_MAX_UPLOAD bytes; a larger
# one is answered 413 with a short text before any program runs, so nothing
# of it is stored. Request lines of at most QV_REQUEST_LINE bytes
# (tools/serve-common.sh), as on the Debian road (--programs).
#
#   /                      redirects to /qv/
#   /qv/                   <root>/htdocs/qv/ (its index page leads to the entry page)
#   /images/qv/qvimg/...   <root>/htdocs/images/qv/qvimg/...
#   /cgi-bin/qv/<name>.exe the programs in <root>/cgi-bin/qv/, run as CGI
#
# The programs address images as "../../images/qv/qvimg/", which from
# /cgi-bin/qv/ reaches /images/qv/qvimg/. Nothing else of the scripts folder
# (libraries, the pointer file) is served: it is refused with 403.
#
# With --programs it prints, instead, the lines of the folder of the
# deployed programs alone, for a web server's own Apache whose scripts
# folder runs every file it holds (Debian's /usr/lib/cgi-bin): the same
# rules, so that there too only the programs answer, the same request
# line limit, and the log lines that keep the session stamps out of the
# server's logs (needs the modules setenvif and headers).
#
# Usage: tools/apache-conf.sh <root> <port>
#        tools/apache-conf.sh --programs <folder of the deployed programs>
# Settings passed on to the programs, as the web server gives them no
# environment of its own:
#   QUORVEL_EXTRA_DRIVES   further drives, e.g. "D=/data;E=/mnt/share"
#                          (C: is always the serve root; refused with
#                          --programs, where the drive table is the
#                          programs' default)
#   QUORVEL_ANSI_CODEPAGE  the programs' ANSI code page
# and for the web server itself:
#   QUORVEL_MAX_UPLOAD     the largest request body in bytes, or with K, M
#                          or G (1024-based); default and most 2147483647
#                          (2 GiB - 1), the most the programs can take
#                          (refused with --programs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/serve-common.sh"

programs_only=""
if [[ "${1:-}" == --programs ]]; then
  [[ $# -eq 2 ]] || { echo "usage: $0 --programs <folder of the deployed programs>" >&2; exit 2; }
  # As the web server's configuration names it (not resolved: Apache
  # matches the path its alias leads to).
  programs=$2
  while [[ "$programs" == */ && "$programs" != / ]]; do programs=${programs%/}; done
  if [[ "$programs" != /* || "$programs" == / || "$programs" =~ [\"\\[:space:][:cntrl:]] ]]; then
    echo "--programs $programs: an absolute folder path without blanks, quotes or backslashes" >&2
    exit 2
  fi
  [[ -d "$programs" ]] || { echo "--programs $programs: no such folder (deploy first)" >&2; exit 2; }
  # What these lines cannot carry is refused rather than left out unsaid.
  if [[ -n "${QUORVEL_EXTRA_DRIVES:-}" ]]; then
    echo "QUORVEL_EXTRA_DRIVES: not with --programs (the programs there have the drive table's default, C=/)" >&2
    exit 2
  fi
  if [[ -n "${QUORVEL_MAX_UPLOAD:-}" ]]; then
    echo "QUORVEL_MAX_UPLOAD: not with --programs (the upload limit is the server's own: see docs/serving.md)" >&2
    exit 2
  fi
  programs_only=1
  drives=""
else
  [[ $# -eq 2 ]] || { echo "usage: $0 <root> <port>" >&2; exit 2; }
  root=$(serve_root_path "$1")
  port=$2
  [[ "$port" =~ ^[0-9]+$ ]] && ((port > 0 && port < 65536)) || { echo "bad port: $port" >&2; exit 2; }
  programs="$root/cgi-bin/qv"

  drives="C=$root"
  if [[ -n "${QUORVEL_EXTRA_DRIVES:-}" ]]; then
    if [[ "$QUORVEL_EXTRA_DRIVES" =~ [\"\\[:cntrl:]] ]]; then
      echo "QUORVEL_EXTRA_DRIVES: no quotes, backslashes or control characters" >&2
      exit 2
    fi
    drives="$drives;$QUORVEL_EXTRA_DRIVES"
  fi
fi
codepage=""
if [[ -n "${QUORVEL_ANSI_CODEPAGE:-}" ]]; then
  check_codepage || exit 2
  codepage="SetEnv QUORVEL_ANSI_CODEPAGE $QUORVEL_ANSI_CODEPAGE"
fi

# The folder of the deployed programs: only the programs (*.exe) run; the
# libraries, the pointer file and anything else there are refused (403),
# whatever the folders above it allow.
programs_rules() {
  local env_lines=""
  [[ -n "$drives" ]] && env_lines+="    SetEnv QUORVEL_DRIVES \"$drives\"
"
  [[ -n "$codepage" ]] && env_lines+="    $codepage
"
  cat <<EOF
<Directory "$programs">
    Options +ExecCGI
    Require all denied
$env_lines    # A file's download carries its length (Apache 2.4.59 and later drop a
    # program's Content-Length unless told to trust it), so that a download
    # cut short arrives as short instead of as a whole, smaller file.
    SetEnv ap_trust_cgilike_cl 1
    <Files "*.exe">
        SetHandler cgi-script
        Require all granted
    </Files>
</Directory>
<Directory "$programs/qvi">
    Options None
    <Files "*">
        Require all denied
    </Files>
</Directory>
# The document root's mark of its installation (qv/qvi.cfg) names the
# installation directory: never served.
<Files "qvi.cfg">
    Require all denied
</Files>
EOF
}

# The Debian road's log lines. The pages carry the session stamps (pts, lf)
# in the query strings of the programs' addresses, and a browser sends the
# address of the page a request comes from as its Referer: every request of
# the programs, and every request whose Referer carries a stamp, is marked
# "quorvel" as soon as it is read (before any refusal), logged to
# quorvel_access.log with the method and path alone, and loses its Referer
# before it is served, so that no error logged for it names one either. The
# server's own access logs leave the marked requests out by a condition on
# their CustomLog lines (docs/serving.md).
#
# A request refused while its request line (414, a line over the limit) or
# its header fields (400) are read is marked by nothing: Apache runs no
# module's rules for it, yet logs the line it read. Such a request is told
# by its request line: one that carries a stamp goes to quorvel_access.log
# alone (as "- - HTTP/1.0" 414 when the line was too long), and the
# server's own CustomLog lines take the condition QV_LOG_CONDITION.
programs_log_lines() {
  cat <<EOF
# No session stamp in the logs: the programs' requests, the requests their
# pages make and every request whose line carries a stamp (a refused one
# too) go to quorvel_access.log without query string and Referer; the
# server's other CustomLog lines need the condition
# $QV_LOG_CONDITION
SetEnvIf Referer "[?&](pts|lf)=" quorvel
<Directory "$programs">
    SetEnvIf Request_URI "^" quorvel
</Directory>
RequestHeader unset Referer env=quorvel
LogFormat "%h %t \"%m %U %H\" %>s %b" quorvel
GlobalLog \${APACHE_LOG_DIR}/quorvel_access.log quorvel "expr=-n %{reqenv:quorvel} || %{THE_REQUEST} =~ $QV_STAMP_REGEX"
EOF
}

request_line_lines() {
  cat <<EOF
# Every address the pages build reaches the programs (the longest, a
# folder address at the path limit, percent-encoded, is about 13 KB); a
# longer request line is answered 414, as no program could start with it.
LimitRequestLine $QV_REQUEST_LINE
EOF
}

if [[ -n "$programs_only" ]]; then
  echo "# Quorvel's programs in $programs (written by tools/apache-conf.sh --programs)."
  request_line_lines
  programs_rules
  programs_log_lines
  exit 0
fi

check_max_upload || exit 2
body=$QV_MAX_BODY

user_lines=""
if [[ $(id -u) -eq 0 ]]; then
  user_lines="User $QV_SERVE_USER
Group $(id -gn "$QV_SERVE_USER")"
fi

mods=/usr/lib/apache2/modules
mkdir -p "$root/apache/logs" "$root/apache/run"
conf="$root/apache/httpd.conf"
cat > "$conf.tmp" <<EOF
# Written by tools/apache-conf.sh; rewritten on every start.
ServerRoot "$root/apache"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$root/apache/run/httpd.pid"
DefaultRuntimeDir "$root/apache/run"
Mutex file:$root/apache/run default
$user_lines

LoadModule mpm_prefork_module $mods/mod_mpm_prefork.so
LoadModule authz_core_module $mods/mod_authz_core.so
LoadModule alias_module $mods/mod_alias.so
LoadModule cgi_module $mods/mod_cgi.so
LoadModule dir_module $mods/mod_dir.so
LoadModule env_module $mods/mod_env.so
LoadModule mime_module $mods/mod_mime.so

StartServers 2
MinSpareServers 2
MaxSpareServers 8
MaxRequestWorkers 64
Timeout 120
KeepAlive On
LimitRequestBody $body
$(request_line_lines)
ErrorDocument 413 "The request is larger than this site takes (at most $body bytes); nothing of it was stored."
ServerTokens Prod
ServerSignature Off
TraceEnable Off
AddDefaultCharset Off
TypesConfig /etc/mime.types
HostnameLookups Off

ErrorLog "$root/apache/logs/error.log"
LogLevel warn
# The pages carry the session (user id and time stamps) in their query
# strings: the access log keeps the method and path of a request, never
# its query string.
LogFormat "%h %t \"%m %U %H\" %>s %b" qv
CustomLog "$root/apache/logs/access.log" qv

<Directory />
    Options None
    AllowOverride None
    Require all denied
</Directory>

DocumentRoot "$root/htdocs"
<Directory "$root/htdocs">
    Options None
    Require all granted
</Directory>
DirectoryIndex index.html Default.htm
RedirectMatch 302 ^/$ /qv/

Alias /cgi-bin/ "$root/cgi-bin/"
<Directory "$root/cgi-bin">
    Options None
    Require all denied
</Directory>
$(programs_rules)
EOF
mv "$conf.tmp" "$conf"
