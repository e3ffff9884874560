#!/usr/bin/env bash
# Formats (default) or checks (--check) the C++ sources under src/, tests/ and tools/ with the
# committed .clang-format. The check lists every file clang-format would change and exits 1
# when there is one.
#   CLANG_FORMAT  the clang-format to use (default clang-format, Debian 12's version 14: other
#                 versions lay some constructs out differently and would disagree with it)
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
MODE=format
case "${1:-}" in
  --check) MODE=check ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "format: $CLANG_FORMAT not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
version=$("$CLANG_FORMAT" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [[ "$version" != 14 ]]; then
  echo "format: $CLANG_FORMAT is version ${version:-unknown}; the tree is formatted with version 14" >&2
  exit 2
fi

mapfile -d '' files < <(find src tests tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if [[ "$MODE" == format ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 32 "$CLANG_FORMAT" -i --style=file
  exit 0
fi

# One run over every file; --dry-run reports each spot it would change as "FILE:LINE:COL: warning".
report=$(printf '%s\0' "${files[@]}" | xargs -0 -r "$CLANG_FORMAT" --style=file --dry-run 2>&1) || {
  echo "$report" >&2
  echo "format-check: $CLANG_FORMAT failed" >&2
  exit 2
}
unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [[ -n "$unformatted" ]]; then
  echo "$unformatted"
  echo "format-check: $(wc -l <<<"$unformatted") file(s) not formatted; run make format" >&2
  exit 1
fi
