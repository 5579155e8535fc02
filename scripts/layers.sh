#!/usr/bin/env bash
# Prints the folder graph of the program's own code (which folder includes which, with the number
# of include lines) as the files really include, one folder a line, and checks that no include
# runs from the model library (storage, services, engine/graph, model, engine, control, cues,
# project) into the views library (app and its sub-folders, ui/...): the two libraries then form
# no cycle. Exits non-zero, naming the files, when one does.
#   scripts/layers.sh [<Source folder>]   (default: the repository's Source)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$here/Source}

# Every include line with a folder in it as "<from folder> <to folder> <file>". A folder is the
# first path component below the root, or the first two for app, engine and ui when the file sits
# in a sub-folder of theirs (as the include table counts them).
edges=$(cd "$root" && grep -rEo --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' . \
    | sed -E 's|^\./||; s|:[^"]*"([^"]+)"$| \1|' \
    | awk 'function folder(path,   parts, n) {
               n = split(path, parts, "/")
               if (n > 2 && (parts[1] == "app" || parts[1] == "engine" || parts[1] == "ui"))
                   return parts[1] "/" parts[2]
               return parts[1]
           }
           { print folder($1), folder($2), $1 }')

echo "folder graph (from -> to: include lines):"
awk '$1 != $2 { n[$1 " -> " $2]++ } END { for (e in n) print "  " e ": " n[e] }' <<<"$edges" | sort

# The views library: app and its sub-folders, ui/...; everything else is the model library.
upward=$(awk 'function views(f) { return f == "app" || f ~ /^app\// || f ~ /^ui\// }
              $1 != $2 && ! views($1) && views($2) { print "  " $3 " -> " $2 }' <<<"$edges")

if [[ -n $upward ]]; then
    echo "the model library includes the views library:"
    printf '%s\n' "$upward"
    exit 1
fi
echo "layers: no include from the model library into the views library, so no cycle between them"
