# Sourced by scripts/test: a suite's summary from its CTest run, apart from the run so it
# can be tried on any log:  . scripts/summary.sh; summarise Linux build/linux/ctest.log
#
# summarise NAME LOG [DETAIL]: "NAME: N passed, M failed, K skipped" from CTest's closing
# lines in LOG, then the tests that failed and the skipped ones with GoogleTest's reason,
# read from DETAIL: the LastTest.log of the same run, which holds the output of every test
# (by default in Testing/Temporary/ of LOG's "Test project"). Where a CTest test is a
# whole GoogleTest program (the Windows suite), the program counts as passed and the cases
# it skipped are named and counted as skipped. False when a test failed or the suite did
# not run; skips alone are no failure.
summarise() {
    local name=$1 log=$2 detail=${3:-} line total failed project
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" 2>/dev/null | tail -n 1)
    if [ -z "$line" ]; then
        echo "$name: did not run (see the build output above)"
        return 1
    fi
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    if [ -z "$detail" ]; then
        project=$(sed -n -E 's/^Test project (.*)$/\1/p' "$log" | head -n 1)
        [ -n "$project" ] && detail=$project/Testing/Temporary/LastTest.log
    fi

    # The tests CTest itself skipped (CTest counts them as passed).
    local -a ctest_skipped=()
    mapfile -t ctest_skipped < <(sed -n '/^The following tests did not run:/,/^$/p' "$log" |
        sed -n -E 's/^\s+[0-9]+ - (.*) \(Skipped\)$/\1/p')
    # Every GoogleTest case skipped in the run, as CTest test, case and reason apart by US (0x1f).
    local -a cases=()
    [ -n "$detail" ] && [ -f "$detail" ] && mapfile -t cases < <(skipped_cases "$detail")

    local -a lines=()
    local -A whole=() reported=()
    local entry test skipped reason
    for test in "${ctest_skipped[@]}"; do whole["k:$test"]=1; done
    for entry in "${cases[@]}"; do
        IFS=$'\x1f' read -r test skipped reason <<<"$entry"
        reported["k:$test"]=1
        # A case inside a program that ran as one test: the program's name as well.
        [ -n "${whole["k:$test"]:-}" ] || skipped="$skipped in $test"
        lines+=("    skipped: $skipped${reason:+ ($reason)}")
    done
    # A skip GoogleTest did not report (or no output to read): the name alone.
    for test in "${ctest_skipped[@]}"; do
        [ -n "${reported["k:$test"]:-}" ] || lines+=("    skipped: $test")
    done

    echo "$name: $((total - failed - ${#ctest_skipped[@]})) passed, $failed failed, ${#lines[@]} skipped"
    sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
        grep -E '^\s+[0-9]+ - ' | sed -E 's/^\s+[0-9]+ - /    failed: /'
    [ ${#lines[@]} -eq 0 ] || printf '%s\n' "${lines[@]}"
    [ "$failed" -eq 0 ]
}

# skipped_cases DETAIL: each GoogleTest case that LastTest.log shows skipped, with the
# CTest test it ran in and GoogleTest's message (its lines joined by spaces; empty when
# the skip gave none). A case's verdict is GoogleTest's "[  SKIPPED ] NAME (N ms)" or,
# from the report of the Windows layer's tests, "[ SKIPPED ] NAME"; the list at a
# program's end ("[  SKIPPED ] NAME") repeats them. Wine's output ends its lines with CR.
skipped_cases() {
    awk '
        { sub(/\r$/, "") }
        /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); reason = ""; reading = 0; next }
        /^\[ +(RUN|OK|FAILED) +\] / { reason = ""; reading = 0; next }
        /[:(][0-9]+\)?: Skipped$/ { reason = ""; reading = 1; next }
        /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ || /^\[ SKIPPED \] [^ ]+$/ {
            skipped = $0
            sub(/^\[ +SKIPPED \] /, "", skipped)
            sub(/ \([0-9]+ ms\)$/, "", skipped)
            print test "\037" skipped "\037" reason
            reason = ""; reading = 0
            next
        }
        reading && NF { gsub(/\t/, " "); reason = reason (reason == "" ? "" : " ") $0 }
    ' "$1"
}

# compact_progress: CTest's progress as short lines for the terminal ("  12/392 ok
# 0.64 s  Name", at most 90 columns; the "Start" lines left out), everything else, such as
# a failed test's output, as it comes. The log keeps CTest's own lines.
compact_progress() {
    awk '
        { sub(/\r$/, "") }
        /^ +Start +[0-9]+: / { next }
        match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) {
            count = substr($0, 1, RLENGTH); rest = substr($0, RLENGTH + 1)
            sub(/ Test +#.*$/, "", count)
            verdict = "ok"
            if (rest ~ /\*\*\*Skipped/) verdict = "skip"
            else if (rest !~ / Passed +[0-9.]+ sec$/) verdict = "FAIL"
            time = ""
            if (match(rest, /[0-9.]+ sec$/)) time = substr(rest, RSTART, RLENGTH - 4) " s"
            name = rest
            sub(/ +# GetParam\(\).*$/, "", name); sub(/ \.\.+.*$/, "", name); sub(/ +\*\*\*.*$/, "", name)
            print substr(sprintf("%s %-4s %8s  %s", count, verdict, time, name), 1, 90)
            fflush()
            next
        }
        { print; fflush() }
    '
}
