# shellcheck shell=bash
# The deb-src entries that apt-get source needs, made from a machine's own deb entries; sourced.
#
# The deb-src twin, in deb822 form, of every enabled deb entry of the release named (its suites
# "$1" and "$1-*"), from the one-line sources.list files and the deb822 .sources files under
# the apt folder "$2" (/etc/apt).
deb_src_entries() {
    local codename=$1 apt=$2 file
    for file in "$apt/sources.list" "$apt"/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v release="$codename" '
            $1 != "deb" { next }
            {
                options = ""; i = 2
                if ($2 ~ /^\[/) {
                    while (i <= NF && $i !~ /\]$/) { options = options " " $i; i++ }
                    options = options " " $i; i++
                }
                uri = $i; suite = $(i + 1); components = ""
                for (j = i + 2; j <= NF; j++) components = components (components ? " " : "") $j
                if (suite !~ "^" release "(-|$)") next
                keyring = ""
                if (match(options, /signed-by=[^] ]*/)) keyring = substr(options, RSTART + 10, RLENGTH - 10)
                printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uri, suite, components
                if (keyring != "") printf "Signed-By: %s\n", keyring
                print ""
            }' "$file"
    done
    for file in "$apt"/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # One stanza a paragraph; continuation lines (an inline key) stay with their field.
        awk -v release="$codename" '
            BEGIN { RS = ""; FS = "\n" }
            {
                types = ""; suites = ""; enabled = "yes"; out = ""
                for (i = 1; i <= NF; i++) {
                    line = $i
                    if (line ~ /^#/) continue
                    if (line ~ /^Types:/) { types = line; continue }
                    if (line ~ /^Enabled:/) { enabled = tolower(line) }
                    if (line ~ /^Suites:/) {
                        kept = ""
                        n = split(substr(line, 8), words, " ")
                        for (j = 1; j <= n; j++)
                            if (words[j] ~ "^" release "(-|$)") kept = kept " " words[j]
                        suites = kept
                        line = "Suites:" kept
                    }
                    out = out line "\n"
                }
                if (types !~ /[ \t]deb([ \t]|$)/ || enabled ~ /no/ || suites == "") next
                printf "Types: deb-src\n%s\n", out
            }' "$file"
    done
}
