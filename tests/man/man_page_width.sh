#!/bin/sh
# Renders an ASCII manual page as man does on an 80-column terminal and
# fails on any line wider than that: examples in no-fill mode are not
# folded, and run past the terminal's edge.
# Usage: man_page_width.sh PAGE
page=$1
if ! command -v groff >/dev/null 2>&1; then
  echo "groff not found (apt-get install groff-base); not rendering $page"
  exit 77
fi
wide=$(groff -k -man -Tascii -rLL=78n -P-cbou "$page" 2>/dev/null | awk 'length($0) > 80')
if [ -n "$wide" ]; then
  printf '%s\n' "$wide" >&2
  echo "$page: the lines above are wider than 80 columns" >&2
  exit 1
fi
echo "$page: every line within 80 columns"
