# shellcheck shell=bash
# A virtual screen of its own for a script; sourced, not run. Xvfb picks a free display itself
# and says which (-displayfd), so that two scripts starting at once never take one number, as
# xvfb-run -a may when both find it free.
#   kvt_start_xvfb [XVFB OPTIONS...]
#       starts Xvfb (listening on its local socket only) with those options, for example
#       -screen 0 1024x768x24 -dpi 96, waits until it is ready, and exports DISPLAY. Sets
#       kvt_xvfb_pid. Fails with what the server said when it ended or was not ready within
#       60 seconds.
#   kvt_stop_xvfb
#       stops it, if one was started, and waits for it.
#   kvt_start_window_manager
#       starts openbox on DISPLAY and waits until a window manager holds the screen (it names
#       itself on the root window, _NET_SUPPORTING_WM_CHECK): a window mapped while openbox is
#       still taking over may be left unmanaged and never shown, as on a loaded machine. On a
#       desktop its own window manager is named already, and openbox ends at once. An openbox
#       that ends before it holds the screen is started again, three times in all. Sets
#       kvt_window_manager_pid; fails when none holds the screen within 60 seconds.
#   kvt_wait_for_window SECONDS NAME-PATTERN
#       prints the id of the first visible window whose name matches, once there is one; fails
#       when none is there within SECONDS. A window that goes while the screen is being read (a
#       program's splash, Wine's own passing windows) ends that look with an X error; the next
#       look goes on.
kvt_xvfb_pid=
kvt_xvfb_dir=
kvt_window_manager_pid=

kvt_start_xvfb() {
    kvt_xvfb_dir=$(mktemp -d)
    # The display's number, with a line end, once the server accepts clients.
    Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$kvt_xvfb_dir/display" </dev/null \
        >"$kvt_xvfb_dir/log" 2>&1 &
    kvt_xvfb_pid=$!
    local _
    for _ in $(seq 600); do
        if [ "$(wc -l <"$kvt_xvfb_dir/display")" -ge 1 ]; then
            export DISPLAY
            DISPLAY=:$(head -n 1 "$kvt_xvfb_dir/display")
            return 0
        fi
        kill -0 "$kvt_xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start:" >&2
    cat "$kvt_xvfb_dir/log" >&2
    kvt_stop_xvfb
    return 1
}

kvt_stop_xvfb() {
    if [ -n "$kvt_xvfb_pid" ]; then
        kill -TERM "$kvt_xvfb_pid" 2>/dev/null || true
        wait "$kvt_xvfb_pid" 2>/dev/null || true
        kvt_xvfb_pid=
    fi
    [ -z "$kvt_xvfb_dir" ] || rm -rf "$kvt_xvfb_dir"
    kvt_xvfb_dir=
}

kvt_start_window_manager() {
    local attempt _
    for attempt in 1 2 3; do
        openbox >/dev/null 2>&1 &
        # shellcheck disable=SC2034 # for the script that sourced this, which stops it
        kvt_window_manager_pid=$!
        # Without xprop (a desktop's demo), nothing tells when it holds the screen: go on.
        command -v xprop >/dev/null || return 0
        for _ in $(seq 600); do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
                return 0
            fi
            kill -0 "$kvt_window_manager_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$kvt_window_manager_pid" 2>/dev/null; then
            echo "no window manager holds the screen $DISPLAY within 60 s" >&2
            return 1
        fi
        echo "openbox ended before it held the screen $DISPLAY (attempt $attempt of 3)" >&2
    done
    return 1
}

kvt_wait_for_window() {
    local seconds=$1 pattern=$2 window _
    for _ in $(seq $((seconds * 10))); do
        window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
