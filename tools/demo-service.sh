#!/usr/bin/env bash
# Starts shopservice on loopback for a local demo. The demo database is created once under
# dist/service/ (merchant 10001 "演示小店", work account demo, password demo123) and kept afterwards.
# Prints the service's PID on stdout; its log is dist/service/shopservice.log.
#   SHOPSERVICE=<path to the binary>   default: dist/Quillmart/shopservice
set -euo pipefail
cd "$(dirname "$0")/.."

BIN=${SHOPSERVICE:-$PWD/dist/Quillmart/shopservice}
DIR=$PWD/dist/service
DB=$DIR/demo.db
PIDFILE=$DIR/shopservice.pid
mkdir -p "$DIR"

if [ ! -x "$BIN" ]; then
  echo "demo-service: $BIN not found; build and install first" >&2
  exit 1
fi

if [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null; then
  cat "$PIDFILE"
  exit 0
fi

admin() { "$BIN" admin --db "$DB" "$@"; }

if [ ! -f "$DB" ]; then
  admin init
  merchant=$(admin add-merchant --name "演示小店")
  printf 'demo123\n' | admin add-account --merchant "$merchant" --account demo --password-stdin --rights 3331
  for c in 服装 鞋帽 配饰 数码; do admin add-category --merchant "$merchant" --name "$c" >/dev/null; done
  if command -v convert >/dev/null; then
    font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
    fontarg=()
    [ -f "$font" ] && fontarg=(-font "$font")
    if convert -size 400x110 gradient:'#2b6cb0-#63b3ed' "${fontarg[@]}" -fill white -pointsize 30 \
         -gravity center -annotate +0+0 "Quillmart 演示服务" "$DIR/banner.png" 2>/dev/null; then
      admin set-banner --file "$DIR/banner.png"
    fi
  fi
  echo "demo-service: created $DB (merchant $merchant, account demo, password demo123)" >&2
fi

# The seller circle's demo ads, pictures kept in the database and served by the service itself.
if [ -z "$(admin list-ads)" ] && command -v convert >/dev/null; then
  font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
  fontarg=()
  [ -f "$font" ] && fontarg=(-font "$font")
  i=0
  while IFS='|' read -r category colour title price link; do
    i=$((i + 1))
    pic="$DIR/ad$i.png"
    if convert -size 310x310 gradient:"#$colour-#ffffff" "${fontarg[@]}" -fill '#333333' -pointsize 34 \
         -gravity center -annotate +0+0 "$title" "$pic" 2>/dev/null; then
      admin add-ad --category "$category" --title "$title" --picture-file "$pic" --price "$price" \
        --link "$link" --color "$colour" >/dev/null
    fi
  done <<'ADS'
2|1E6FD9|蓝牙耳机 降噪款|199|http://127.0.0.1:10087/
4|D6336C|春季新款连衣裙|129|http://127.0.0.1:10087/
5|2F9E44|实木收纳置物架|89|http://127.0.0.1:10087/
8|E67700|有机坚果礼盒|68|http://127.0.0.1:10087/
9|7048E8|户外折叠露营椅|75|http://127.0.0.1:10087/
2|0B7285|快充充电宝|99|http://127.0.0.1:10087/
7|C2255C|婴儿纯棉睡袋|118|http://127.0.0.1:10087/
12|5F3DC4|925银手链|158|http://127.0.0.1:10087/
ADS
fi

"$BIN" serve --db "$DB" --listen 127.0.0.1 >"$DIR/shopservice.log" 2>&1 &
pid=$!
echo "$pid" >"$PIDFILE"
# Give it a moment to bind, and report a start that failed at once.
sleep 0.5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "demo-service: shopservice did not start:" >&2
  cat "$DIR/shopservice.log" >&2
  exit 1
fi
echo "$pid"
