#!/usr/bin/env bash
# kvtctl.exe report under Wine, drawn by kvtreport.exe beside it, against a kvtsim of its own on
# port PORT:
#   report.sh KVTCTL.exe PORT LINUX_KVTCTL
# A scan's CSV to PNG, PDF and HTML, with the summary the Linux build writes from the same CSV;
# a test record's certificate to PDF; .svg refused with the formats there are.
set -uo pipefail
kvtctl=$1
port=$2
linux_kvtctl=$3
run=$(dirname "$0")/../../scripts/lib/wine-run.sh
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
win=Z:${scratch//\//\\}

# check NAME COMMAND...: the case passes when the command succeeds.
check() {
    local name=$1
    shift
    if "$@" >"$scratch/check.log" 2>&1; then
        echo "PASS: $name"
    else
        echo "FAIL: $name:"
        sed 's/^/    /' "$scratch/check.log"
        failures=$((failures + 1))
    fi
}

# report STATUS ARGS...: kvtctl.exe report ARGS ends with STATUS; what it says is in out.txt.
report() {
    local want=$1 status=0
    shift
    "$run" "$kvtctl" report "$@" >"$scratch/out.txt" 2>&1 || status=$?
    cat "$scratch/out.txt"
    [ "$status" -eq "$want" ] || { echo "status $status, wanted $want"; return 1; }
}

# A PDF that opens: poppler draws its page, and its text holds PATTERN (drawn in a font).
opens_as_pdf() {
    local pdf=$1 pattern=$2
    file "$pdf" | grep 'PDF document' || return 1
    pdftoppm -png -r 30 -singlefile "$pdf" "$scratch/page" || return 1
    file "$scratch/page.png" | grep 'PNG image data' || return 1
    pdftotext "$pdf" - | grep -E "$pattern"
}

scan_to_png() {
    report 0 "$win\\scan.csv" -o "$win\\scan.png" && file "$scratch/scan.png" | grep 'PNG image data, 1920 x'
}

# The same numbers as on Linux: the summary beside the picture, from kvtctl of the Linux build.
same_summary_as_linux() {
    mkdir -p "$scratch/linux"
    cp "$scratch/scan.csv" "$scratch/linux/"
    "$linux_kvtctl" report "$scratch/linux/scan.csv" -o "$scratch/linux/scan.png" &&
        diff "$scratch/linux/scan.txt" <(tr -d '\r' <"$scratch/scan.txt")
}

scan_to_pdf() {
    report 0 "$win\\scan.csv" -o "$win\\scan.pdf" && opens_as_pdf "$scratch/scan.pdf" '^Unit 3$'
}

# Without SVG the HTML page holds the PNG.
scan_to_html() {
    report 0 "$win\\scan.csv" -o "$win\\scan.html" &&
        grep -c '<img [^>]*src="data:image/png;base64,iVBOR' "$scratch/scan.html" &&
        ! grep '<svg' "$scratch/scan.html"
}

certificate_to_pdf() {
    local db="sqlite:$win\\records.sqlite" id
    KVT_SIM="$port" KVT_SIM_MODEM=1 "$run" "$kvtctl" test --port "$port" --serial SN-WINE-CERT \
        --db "$db" >"$scratch/test.txt" 2>&1
    id=$(tr -d '\r' <"$scratch/test.txt" | sed -n 's/^record \([-0-9a-f]*\) in .*/\1/p')
    [ -n "$id" ] || { cat "$scratch/test.txt"; return 1; }
    report 0 --record "$id" --db "$db" -o "$win\\certificate.pdf" &&
        opens_as_pdf "$scratch/certificate.pdf" 'SN-WINE-CERT'
}

svg_refused() {
    report 2 "$win\\scan.csv" -o "$win\\scan.svg" &&
        grep 'needs a file ending in .png, .pdf or .html, not ".*scan.svg": this build draws no SVG' \
            "$scratch/out.txt" && [ ! -e "$scratch/scan.svg" ]
}

# The watch: unit 3 silent, so the scan ends with 3.
status=0
KVT_SIM="$port --units 1-3 --silent 3" KVT_SIM_MODEM=1 "$run" "$kvtctl" scan --port "$port" \
    --units 1-3 --rounds 3 --interval 0 --csv "$win\\scan.csv" >"$scratch/scan.log" 2>&1 || status=$?
[ "$status" -eq 3 ] || { echo "FAIL: the scan for the CSV, status $status:"; cat "$scratch/scan.log"; exit 1; }
check "a scan's CSV to PNG, which opens" scan_to_png
check "its summary is the Linux build's" same_summary_as_linux
check "a scan's CSV to PDF, which opens with its text" scan_to_pdf
check "a scan's CSV to HTML, the page a PNG inside it" scan_to_html
check "a test record's certificate to PDF, which opens with its serial" certificate_to_pdf
check "SVG refused, naming the formats there are" svg_refused

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
