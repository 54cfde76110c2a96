#!/usr/bin/env bash
# Installs both Debian packages with apt into a minimal Debian root and uses them there: the installed
# shopdesk shows the login view (compared with the build's), works in local mode with its workspace in the
# user's data folder, and logs in to the installed shopservice, started as its unit starts it.
#   tests/package/package-test.sh <dist/packages folder> <build's shopdesk>
# The root and apt's downloads are cached in ~/.cache/quillmart (QM_PACKAGE_CACHE), outside the clone.
set -euo pipefail
# Mounts and chroot need root; CTest counts 77 as skipped.
[ "$(id -u)" = 0 ] || { echo "package test: needs root (mounts, chroot)"; exit 77; }
debs=$(cd "${1:?packages folder}" && pwd)
built=${2:?the build tree shopdesk}
cache=${QM_PACKAGE_CACHE:-$HOME/.cache/quillmart}
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
mirror=${mirror:-http://deb.debian.org/debian}
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mkdir -p "$cache/apt-archives/partial"

lintian --tag-display-limit 0 "$debs"/quillmart_*.deb "$debs"/shopservice_*.deb 2>/dev/null | tee "/tmp/qm-lintian.$$" || true
if grep -q '^E:' "/tmp/qm-lintian.$$"; then rm -f "/tmp/qm-lintian.$$"; echo "package test: FAIL: lintian errors" >&2; exit 1; fi
rm -f "/tmp/qm-lintian.$$"

base=$cache/debian-$suite-apt.tar
if [ ! -s "$base" ]; then
    echo "package test: making the $suite root (once)"
    # Under a name of its own: another run may be making the same root.
    mmdebstrap --quiet --variant=apt --mode=root --format=tar "$suite" "$base.$$.new" "$mirror"
    mv "$base.$$.new" "$base"
fi

work=$(mktemp -d /tmp/qm-package.XXXXXX)
root=$work/root
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    for m in var/cache/apt/archives dev/shm dev/pts dev proc; do
        umount -l "$root/$m" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: FAIL: $*" >&2; exit 1; }
step() { echo "package test: $*"; }
in_root() { chroot "$root" "$@"; }

mkdir -p "$root"
tar -C "$root" -xf "$base"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs shm "$root/dev/shm"
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$debs"/quillmart_*.deb "$debs"/shopservice_*.deb "$root/tmp/"

step "installing both packages with apt"
export DEBIAN_FRONTEND=noninteractive
in_root apt-get update -qq
# The download cache is shared with other runs: one apt at a time in it.
flock "$cache/apt.lock" chroot "$root" sh -c \
    'apt-get install -y -qq --no-install-recommends /tmp/quillmart_*.deb /tmp/shopservice_*.deb' \
    >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; fail "apt could not install the packages"; }
in_root id shopservice >/dev/null || fail "no shopservice user"
appstreamcli validate --no-net "$root"/usr/share/metainfo/org.quillmart.Quillmart.metainfo.xml >/dev/null ||
    fail "the metainfo does not validate"
desktop-file-validate "$root"/usr/share/applications/org.quillmart.Quillmart.desktop || fail "the desktop entry"
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
if [ -d "$source_tree/deploy/nginx" ]; then
    ls "$root"/usr/share/doc/shopservice/examples/nginx/* >/dev/null 2>&1 || fail "the nginx example is not shipped"
fi
in_root systemd-analyze verify /lib/systemd/system/shopservice.service || fail "the unit does not verify"

# Free loopback ports: the service's four and the client's own two.
# Ports are claimed as the other tests claim theirs: an flock on a file named after the port, held
# until this script ends, so a test beside it cannot draw one of them before the service binds it.
claims=${TMPDIR:-/tmp}/quillmart-test-ports
mkdir -p "$claims"
claim() {
    local fd
    exec {fd}>>"$claims/$1" || return 1
    if flock -n "$fd" && ! ss -Hlnu "sport = :$1" | grep -q . && ! ss -Hlnt "sport = :$1" | grep -q .; then
        return 0
    fi
    exec {fd}>&-
    return 1
}
# pick VAR [COUNT]: VAR gets the first of COUNT neighbouring ports, all claimed.
pick() {
    local p i n=${2:-1} ok
    while :; do
        p=$((10100 + RANDOM % 9890)) # below the ephemeral range, as the other tests draw theirs
        ok=1
        for ((i = 0; i < n; i++)); do claim $((p + i)) || { ok=0; break; }; done
        [ "$ok" = 1 ] && { printf -v "$1" %s "$p"; return; }
    done
}
pick udp 3; upload=$((udp + 1)); ads=$((udp + 2)); pick http; pick client; pick upd

step "starting shopservice as its unit does"
exec_start=$(sed -n 's/^ExecStart=//p' "$root/lib/systemd/system/shopservice.service")
exec_pre=$(sed -n 's/^ExecStartPre=//p' "$root/lib/systemd/system/shopservice.service")
install -d -o "$(in_root id -u shopservice)" -g "$(in_root id -g shopservice)" -m 0700 "$root/var/lib/shopservice"
ports="--udp-port $udp --upload-port $upload --ad-port $ads --http-port $http"
as_service() { chroot --userspec=shopservice:shopservice "$root" sh -c "cd /var/lib/shopservice && umask 077 && $*"; }
as_service "$exec_pre" || fail "ExecStartPre failed"
[ -s "$root/var/lib/shopservice/shopservice.key" ] || fail "no key file made on the first start"
# exec all the way down, so that the PID kept is the service's own and the clean-up's kill reaches it
# (a backgrounded function would leave the service running as an orphan).
(exec chroot --userspec=shopservice:shopservice "$root" sh -c \
    "cd /var/lib/shopservice && umask 077 && exec $exec_start $ports") >"$work/service.log" 2>&1 &
service=$!
pids+=($service)
for _ in $(seq 50); do grep -q "HTTP port" "$work/service.log" && break; sleep 0.1; done
grep -q "HTTP port" "$work/service.log" || { cat "$work/service.log"; fail "shopservice did not start"; }
merchant=$(in_root shopservice-admin add-merchant --name 测试店) || fail "shopservice-admin add-merchant"
printf 'pw12345\n' | in_root shopservice-admin add-account --merchant "$merchant" --account clerk \
    --password-stdin --rights 3331 >/dev/null || fail "shopservice-admin add-account"

# One display for both programs: the chroot shares the network namespace, so the X socket reaches it.
# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

in_root useradd -m seller
home=$root/home/seller
start_installed() {
    chroot --userspec=seller:seller "$root" env -i HOME=/home/seller DISPLAY="$DISPLAY" LANG=C.UTF-8 \
        QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 PATH=/usr/bin:/bin shopdesk >>"$work/shopdesk.log" 2>&1 &
    pids+=($!)
    app=$!
}
wait_window() {
    timeout 30 xdotool search --sync --onlyvisible --pid "$1" --name '^Quillmart' 2>/dev/null | head -n1
}
width_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }
wait_working_view() {
    for _ in $(seq 100); do [ "$(width_of "$1")" -gt 400 ] && return 0; sleep 0.2; done
    return 1
}
stop_app() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# The user's host settings, made before the first start (the seeding keeps them): free ports only.
ws=$home/.local/share/Quillmart
hosts=$work/hosts.ini
cat >"$hosts" <<INI
[hosts]
service=127.0.0.1
update=127.0.0.1
web=127.0.0.1
[ports]
service=$udp
upload=$upload
ads=$ads
http=$http
client=$client
updater=$upd
INI

# The build's shopdesk on a seeded temporary workspace first, then the installed one: the views must match.
ref=$work/ref-ws
mkdir -p "$ref"
cp -r "$root/usr/share/quillmart/workspace/." "$ref/"
cp "$hosts" "$ref/hosts.ini"
QUILLMART_HOME=$ref QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 "$built" >"$work/built.log" 2>&1 &
ref_app=$!
pids+=($ref_app)
ref_win=$(wait_window "$ref_app") || true
[ -n "$ref_win" ] || fail "no window from the build's shopdesk"
sleep 2
import -window "$ref_win" "$work/built.png"
stop_app "$ref_app"

step "the installed shopdesk shows the login view"
in_root install -d -o seller -g seller /home/seller/.local /home/seller/.local/share /home/seller/.local/share/Quillmart
install -o "$(stat -c %u "$home")" -g "$(stat -c %g "$home")" -m 0644 "$hosts" "$ws/hosts.ini"
start_installed
win=$(wait_window "$app") || true
[ -n "$win" ] || { cat "$work/shopdesk.log"; fail "no window from the installed shopdesk"; }
sleep 2
import -window "$win" "$work/installed.png"
[ -f "$ws/update/vs.ini" ] && [ -f "$ws/hotkeys.ini" ] || fail "the workspace was not seeded under ~/.local/share"
diff=$(compare -metric AE -fuzz 10% "$work/installed.png" "$work/built.png" null: 2>&1 || true)
total=$(identify -format '%[fx:w*h]' "$work/built.png")
step "login view: $diff of $total pixels differ from the build's"
[ "${diff%% *}" -le $((total / 100)) ] 2>/dev/null || {
    cp "$work/installed.png" "$work/built.png" "${QM_PACKAGE_KEEP:-/tmp}/" 2>/dev/null || true
    fail "the installed login view differs from the build's"
}

step "local mode"
xdotool mousemove --window "$win" 260 212 click 1
sleep 0.3
xdotool mousemove --window "$win" 200 239 click 1
wait_working_view "$win" || fail "local mode did not reach the working view"
sleep 1
[ -d "$ws/data" ] || [ -f "$ws/stock.data" ] || [ -d "$ws/bf" ] || fail "the working view made no workspace files"
[ "$(stat -c %u "$ws/update/vs.ini")" = "$(in_root id -u seller)" ] || fail "the workspace does not belong to the user"

step "adding a product"
# No window manager maximises the working view here; do what one would, so the panel sits where it does
# on a 1920x1080 screen.
xdotool windowmove "$win" 0 0 windowsize "$win" 1920 1080
sleep 1
xdotool mousemove --window "$win" 90 937 click 1 # 添 加 商 品
sleep 1
# The panel is centred over the empty (white) product grid; its fields sit at fixed offsets from its top
# edge, found as the first pixel that is not white going down through the name field's column.
import -window "$win" "$work/panel.png"
top=$(convert "$work/panel.png" -crop 1x800+1000+100 +repage -depth 8 txt:- |
    awk -F'[,:]' '!/^#/ && !/#FFFFFF/ && !found { print $2 + 100; found = 1 }')
[ -n "$top" ] || fail "the product panel did not open"
for field in "1004:23:Packaged pen" "890:52:10" "1118:52:25" "1004:82:http://shop.example/pen" \
    "930:143:Supplier"; do
    IFS=: read -r x dy text <<<"$field"
    xdotool mousemove --window "$win" "$x" $((top + dy)) click 1
    xdotool type --delay 10 "$text"
done
xdotool mousemove --window "$win" 798 $((top + 268)) click 1 # 增加商品
for _ in $(seq 25); do grep -q "Packaged pen" "$ws/up.upd" 2>/dev/null && break; sleep 0.2; done
grep -q "Packaged pen" "$ws/up.upd" 2>/dev/null || {
    import -window root "${QM_PACKAGE_KEEP:-/tmp}/qm-package-add.png" 2>/dev/null || true
    fail "the product was not added to the workspace"
}
stop_app "$app"

step "login to the installed service"
start_installed
win=$(wait_window "$app") || true
[ -n "$win" ] || fail "no window on the second start"
sleep 1.5
for field in "130:$merchant" "158:clerk" "186:pw12345"; do
    xdotool mousemove --window "$win" 225 "${field%%:*}" click --repeat 3 1
    xdotool type --delay 20 "${field#*:}"
done
xdotool mousemove --window "$win" 200 239 click 1
wait_working_view "$win" || { tail -n 20 "$work/service.log"; fail "the login to the service did not succeed"; }
stop_app "$app"

step "the installed updater leaves /usr to the package manager"
touch "$work/before-updater"
chroot --userspec=seller:seller "$root" env -i HOME=/home/seller DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=xcb PATH=/usr/bin:/bin /usr/lib/quillmart/updater >"$work/updater.log" 2>&1 &
updater=$!
pids+=($updater)
timeout 20 xdotool search --sync --onlyvisible --pid "$updater" --name '软件包管理器' >/dev/null 2>&1 ||
    fail "the installed updater does not say that program updates come from the package manager"
sleep 2
stop_app "$updater"
changed=$(find "$root/usr" -newer "$work/before-updater" -print -quit)
[ -z "$changed" ] || fail "the updater wrote into /usr: $changed"

step "remove keeps the data, purge removes the service's"
stop_app "$service"
# remove and purge lock the shared download folder too, as install does.
flock "$cache/apt.lock" chroot "$root" apt-get remove -y -qq quillmart shopservice >"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log"; fail "apt remove"; }
[ -f "$ws/update/vs.ini" ] || fail "remove took the user's workspace"
[ -s "$root/var/lib/shopservice/shopservice.key" ] || fail "remove took the service's data"
flock "$cache/apt.lock" chroot "$root" apt-get purge -y -qq shopservice >"$work/apt.log" 2>&1 ||
    { tail -n 30 "$work/apt.log"; fail "apt purge"; }
[ ! -e "$root/var/lib/shopservice" ] || fail "purge left /var/lib/shopservice"
[ -f "$ws/update/vs.ini" ] || fail "purge took the user's workspace"
echo "package test: passed"
