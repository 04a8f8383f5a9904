# run_tests CTEST_ARGUMENT...: ctest with the arguments, failing when it finds no test. Under
# scripts/test (STEPWRIGHT_NO_SKIP set), which has installed every part the tests need, a test
# that ctest skipped is a failure as well, shown with what it said.
run_tests() {
    local junit status=0
    junit=$(mktemp "${TMPDIR:-/tmp}/stepwright-ctest.XXXXXX")
    ctest --no-tests=error --output-junit "$junit" "$@" || status=$?
    if [ -n "${STEPWRIGHT_NO_SKIP:-}" ] && grep -q 'status="notrun"' "$junit"; then
        echo "Skipped, which is a failure here:"
        skipped_tests <"$junit"
        status=1
    fi
    rm -f "$junit"
    return $status
}

# The name and the output of each test that ctest's JUnit report (stdin) has as not run.
skipped_tests() {
    awk '
        /<testcase / { skipped = /status="notrun"/; output = 0
            if (skipped) { match($0, /name="[^"]*"/); print "  " substr($0, RSTART + 6, RLENGTH - 7) } }
        skipped && /<system-out>/ { output = 1; sub(/.*<system-out>/, "") }
        skipped && output {
            line = $0
            last = sub(/<\/system-out>.*/, "", line)
            gsub(/&lt;/, "<", line); gsub(/&gt;/, ">", line); gsub(/&quot;/, "\"", line); gsub(/&amp;/, "\\&", line)
            if (line != "") print "    " line
            if (last) output = 0
        }'
}
