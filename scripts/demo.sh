#!/usr/bin/env bash
# Tries the whole flow on this machine without touching the user's own fonts: a sandbox home under
# a temporary folder, three generated fonts test-installed into its Glyphs 3 Temp folder (one in a
# sub-folder), then the program, run interactively in that sandbox. The sandbox is removed on exit.
set -euo pipefail

bin=${1:-build/bin}
for tool in test-font-deactivator test-install make-test-font; do
  [[ -x "$bin/$tool" ]] || { echo "demo: $bin/$tool is missing; run 'make demo'" >&2; exit 1; }
done
bin=$(cd "$bin" && pwd)

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tfd-demo.XXXXXX")
trap 'rm -rf "$sandbox"; echo "demo: removed the sandbox $sandbox"' EXIT
trap 'exit 130' INT TERM

# Everything the program and the tools read or write lies in the sandbox: the application-data
# folder with the Temp folder and the persistent registry, and the session's runtime folder with
# the session registry.
export HOME="$sandbox/home"
export XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/run"
export TMPDIR="$sandbox/tmp"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

temp="$XDG_DATA_HOME/Glyphs 3/Temp"
"$bin/make-test-font" "$sandbox/fonts/DemoSans-Regular.ttf" "Demo Sans" DemoSans-Regular
"$bin/make-test-font" "$sandbox/fonts/DemoSerif-Bold.otf" "Demo Serif" DemoSerif-Bold
"$bin/make-test-font" "$temp/Drafts/DemoMono-Regular.ttf" "Demo Mono" DemoMono-Regular
"$bin/test-install" "$sandbox/fonts/DemoSans-Regular.ttf" "$sandbox/fonts/DemoSerif-Bold.otf" \
  "$temp/Drafts/DemoMono-Regular.ttf" >/dev/null

cat <<TEXT
demo: a sandbox home in $sandbox
demo: test-installed for the session, in "$temp":
        DemoSans-Regular.ttf, DemoSerif-Bold.otf, Drafts/DemoMono-Regular.ttf
demo: answer 1 (Run) to deactivate them; the result lists them, the last found first.
      Answer 2 (Don’t Run) to leave them. A prompt also takes a menu item by its text (About ...,
      Quit); an answer it does not know lists what it takes.

TEXT
status=0
"$bin/test-font-deactivator" || status=$?
echo
echo "demo: the program ended with status $status"
exit "$status"
