#!/usr/bin/env bash
# With everything installed, the set-up check prints nothing and succeeds, every time and for
# any user: the first run must not leave work for the second, and a user who is not root must
# not be sent to install a package that is already there.
set -uo pipefail
script="$1"
failed=0

check_run() {
    local who="$1"
    shift
    local output rc
    output=$("$@" 2>&1)
    rc=$?
    if [[ $rc -ne 0 || -n "$output" ]]; then
        echo "FAIL ($who): exit status $rc, output:" >&2
        printf '%s\n' "$output" >&2
        failed=1
    fi
}

for run in 1 2; do
    check_run "run $run as $(id -un)" "$script"
done

# As root, run it once more as an ordinary user, from a copy that user can read.
if [[ $(id -u) -eq 0 ]] && id nobody >/dev/null 2>&1 && command -v runuser >/dev/null; then
    copy=$(mktemp /tmp/ensure-packages.XXXXXX)
    trap 'rm -f "$copy"' EXIT
    cp "$script" "$copy"
    chmod 755 "$copy"
    for run in 1 2; do
        check_run "run $run as nobody" runuser -u nobody -- "$copy"
    done
fi

exit $failed
