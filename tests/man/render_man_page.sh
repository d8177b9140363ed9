#!/bin/sh
# Renders a manual page with groff, every warning on; any warning or a
# non-zero status fails. -k reads the page's coding line, as man does.
# Usage: render_man_page.sh PAGE [GROFF OPTIONS...]
page=$1
shift
if ! command -v groff >/dev/null 2>&1; then
  echo "groff not found (apt-get install groff-base); not rendering $page"
  exit 77
fi
warnings=$(groff -k -man -ww -z "$@" "$page" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
  printf '%s\n' "$warnings" >&2
  echo "groff -k -man -ww -z $* $page: status $status, warnings above" >&2
  exit 1
fi
echo "groff -k -man -ww -z $* $page: no warnings"
