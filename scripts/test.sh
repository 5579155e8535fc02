#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test: the unit tests, the real parts
# (JACK dummy server, Xvfb, real plug-ins), the program itself, and the AddressSanitizer and
# ThreadSanitizer builds. Exits non-zero on any failure.
#   BUILD_DIR            build folder (default: build)
#   JOBS                 parallel build jobs (default: the number of cores)
#   TEST_JOBS            tests run at once (default: JOBS + 2)
#   VELUNOR_SOAK_SECONDS length of the end-to-end soak of the whole rig (default here: 60;
#                        the test itself plays ten minutes when it is unset)
#   VELUNOR_PROJECT_LOAD_FUZZ_SECONDS  how long the project-load fuzzing runs (default here: 10;
#                        the test itself runs 20 s when it is unset)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$((jobs + 2))}

"$here/scripts/setup.sh"

# The "ci" preset (CMakePresets.json): unity batches, the sanitizer builds, and line tables only
# (-g1): stack traces keep function, file and line, and the build takes about a third less time
# than with full debug information.
cmake -S "$here" -B "$build" --preset ci
cmake --build "$build" --parallel "$jobs"

export VELUNOR_SOAK_SECONDS="${VELUNOR_SOAK_SECONDS:-60}"
export VELUNOR_PROJECT_LOAD_FUZZ_SECONDS="${VELUNOR_PROJECT_LOAD_FUZZ_SECONDS:-10}"
mkdir -p "$build/test-shots"

# Most tests wait on windows, sockets, JACK and timers, so two more run at once than there are
# cores (four on a two-core runner; with twice the cores on eight, the program's starts under
# AddressSanitizer's load outran their limits).
# ctest starts the longest first when it knows their times (from earlier runs in this build
# folder); a fresh build folder gets the times measured here (tests/ctest-costs.txt), so the
# two-program tests and the long sanitizer suites do not start last and run alone. Tests on a JACK
# server run three at a time (tests/ctest-resources.json).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [[ ! -f $costs ]]; then
    mkdir -p "$(dirname "$costs")"
    cp "$here/tests/ctest-costs.txt" "$costs"
fi

cd "$build"
status=0
ctest --output-on-failure --parallel "$test_jobs" --timeout 600 \
      --resource-spec-file "$here/tests/ctest-resources.json" || status=$?

# Each failed test's failing lines again, at the end where a shortened log still shows them.
if [[ $status -ne 0 && -f Testing/Temporary/LastTestsFailed.log ]]; then
    echo "What the failed tests reported:"
    while IFS=: read -r _ name; do
        echo "--- $name"
        awk -v name="$name" '
            $0 ~ "^[0-9]+/[0-9]+ Testing: " { inTest = ($3 == name) }
            inTest && / Failure$/ { after = 6 }
            inTest && (after-- > 0 || /^\[  FAILED  \]|ERROR: AddressSanitizer|ThreadSanitizer|^SUMMARY:/) { print; if (++n >= 30) exit }
        ' Testing/Temporary/LastTest.log
    done < Testing/Temporary/LastTestsFailed.log
fi

exit "$status"
