#!/usr/bin/env bash
# Checks the Debian package that `make package` built in the build folder:
# its control fields, its triggers and the files it installs. Skipped (77)
# when no package was built or dpkg-deb is missing: building one takes longer
# than the rest of the tests together.
set -euo pipefail
build="$1"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not installed"; exit 77; }
shopt -s nullglob
debs=("$build"/lasmira_*.deb)
[ ${#debs[@]} -gt 0 ] || { echo "no package built (make package)"; exit 77; }
deb="${debs[-1]}"
fail=0
check() {  # check DESCRIPTION COMMAND...
    local what="$1"; shift
    if ! "$@" >/dev/null 2>&1; then echo "FAIL: $what"; fail=1; fi
}

fields=$(dpkg-deb -f "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
check "package name" test "$(dpkg-deb -f "$deb" Package)" = lasmira
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6svg6; do
    check "Depends names $lib" grep -q "\b$lib\b" <<<"$depends"
done
check "Architecture set" grep -q '^Architecture: [a-z0-9]' <<<"$fields"

triggers=$(dpkg-deb --ctrl-tarfile "$deb" | tar xO ./triggers)
for dir in /usr/share/applications /usr/share/mime/packages /usr/share/icons/hicolor; do
    check "trigger for $dir" grep -qx "activate-noawait $dir" <<<"$triggers"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/lasmira ./usr/bin/lasmira-cli ./usr/bin/lasmira-setup ./usr/bin/lasmira-uninstall \
         ./usr/share/applications/lasmira.desktop ./usr/share/mime/packages/lasmira.xml \
         ./usr/share/icons/hicolor/scalable/apps/lasmira.svg \
         ./usr/share/icons/hicolor/scalable/mimetypes/application-x-lasmira-qxl.svg \
         ./usr/share/lasmira/; do
    check "package holds $f" grep -qx -- "$f" <<<"$files"
done
check "no build-tree path in the package" test -z "$(grep -v '^\./usr/' <<<"$files" | grep -v '^\./$')"

entry=$(dpkg-deb --fsys-tarfile "$deb" | tar xO ./usr/share/applications/lasmira.desktop)
check "desktop entry starts the program from PATH" grep -qx 'Exec="lasmira" %f' <<<"$entry"
check "desktop entry handles drawings" grep -qx 'MimeType=application/x-lasmira-qxl;' <<<"$entry"
if command -v desktop-file-validate >/dev/null; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    printf '%s\n' "$entry" >"$tmp/lasmira.desktop"
    check "desktop entry is valid" desktop-file-validate "$tmp/lasmira.desktop"
fi
[ $fail -eq 0 ] && echo "$deb: ok"
exit $fail
