#!/usr/bin/env bash
# Checks the syntax of a udev rules file: with `udevadm verify` where udev has it (systemd 253
# and later), otherwise against the rule grammar (comma-separated KEY[{attr}] OP "value").
# Usage: tools/check-udev-rule.sh <file.rules>
set -uo pipefail
rules=$1
[ -r "$rules" ] || { echo "check-udev-rule: cannot read $rules" >&2; exit 1; }
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
  exec udevadm verify "$rules"
fi
key='[A-Z_]+(\{[A-Za-z0-9_.-]+\})?'
op='(==|!=|=|\+=|-=|:=)'
value='"[^"]*"'
pair="[[:space:]]*$key[[:space:]]*$op[[:space:]]*$value[[:space:]]*"
status=0
n=0
while IFS= read -r line || [ -n "$line" ]; do
  n=$((n + 1))
  [[ $line =~ ^[[:space:]]*(#.*)?$ ]] && continue
  if ! [[ $line =~ ^$pair(,$pair)*$ ]]; then
    echo "check-udev-rule: $rules:$n: not a rule: $line" >&2
    status=1
  fi
done <"$rules"
[ $status -eq 0 ] && echo "check-udev-rule: $rules: syntax ok (grammar check; no udevadm verify here)"
exit $status
