#!/usr/bin/env bash
# `make screenshots`: renders every route of the window in French, English and Arabic, in the
# dark and light themes, at the default size and at the minimum size (960x600), from a small
# demo data folder, into <build>/screenshots/<route>_<lang>_<theme>[_min].png.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
BIN="$BUILD_DIR/bin/hestal"
OUT="$BUILD_DIR/screenshots"
DEMO="$BUILD_DIR/screenshots-demo"
[[ -x "$BIN" ]] || { echo "screenshots: $BIN is not built" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

rm -rf "$DEMO"
mkdir -p "$OUT" "$DEMO"
# A first run creates and migrates the demo database.
"$BIN" --data-dir "$DEMO" --screenshot /setup --out "$DEMO/first-run.png" 2>/dev/null

# Signed-in state of a breeder, a few changes waiting and a few alerts.
python3 - "$DEMO/localstorage.json" <<'PY'
import json, sys
state = {"apiUrl": "https://api-qa.mevra.dz/api/v1", "userName": "Karim Benali", "email": "karim@example.dz",
         "phoneNumber": "0661234567", "role": "Eleveur", "status": "granted", "animalsCount": 42,
         "theme": "dark", "language": "fr", "lastSyncedAt": "2026-12-16T07:45:00.000Z"}
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump({"mevra-hestal-store": json.dumps({"state": state, "version": 0}),
               "mevra_last_api_url": state["apiUrl"]}, f, indent=2, ensure_ascii=False)
PY
sqlite3 "$DEMO/hestal.db" <<'SQL'
INSERT INTO change_log(idempotency_key, entity_type, entity_id, operation, status, attempts, error_message, created_at)
VALUES ('demo-1', 'animal', '6f1c2b9e-4d7a-4c1e-9a51-0d2b7e3c8f10', 'CREATE', 'pending', 0, NULL, '2026-12-16 07:50:00'),
       ('demo-2', 'milk_production', '0a9d4e2f-1b3c-4d5e-8f70-112233445566', 'UPDATE', 'failed', 2, 'Push HTTP 500: Internal Server Error', '2026-12-16 07:55:00'),
       ('demo-3', 'sante', '7b8c9d0e-2f3a-4b5c-9d6e-778899aabbcc', 'DELETE', 'failed', 1, 'Failed to fetch', '2026-12-16 08:01:00');
INSERT INTO notifications(id, type, title, message, link, read, created_at)
VALUES ('demo-next-ia', 'reproduction_alert', 'IA prévue pour Lola', 'Insémination planifiée dans 2 jours (18/12/2026)', '/inseminations', 0, '2026-12-16T07:00:00.000Z'),
       ('demo-heat', 'heat_alert', 'Bella — Chaleur détectée (HS: 82%)', 'Score de chaleur élevé. Confiance: HIGH. Vérifiez l''animal.', '/heat-detection', 0, '2026-12-16T06:00:00.000Z');
SQL

routes=(/ /setup /dashboard /elevages "/elevages/detail?id=demo" /animals "/animals/detail?id=demo" /calendar
        /inseminations /cycles /milk /sante /iot-monitor /heat-detection /sync /settings /not-a-page)
count=0
for route in "${routes[@]}"; do
  name=$(echo "${route%%\?*}" | sed -e 's|^/||' -e 's|/|-|g')
  [[ -z "$name" ]] && name=start
  for lang in fr en ar; do
    for theme in dark light; do
      "$BIN" --data-dir "$DEMO" --screenshot "$route" --lang "$lang" --theme "$theme" \
        --out "$OUT/${name}_${lang}_${theme}.png" 2>/dev/null
      "$BIN" --data-dir "$DEMO" --screenshot "$route" --lang "$lang" --theme "$theme" --size 960x600 \
        --out "$OUT/${name}_${lang}_${theme}_min.png" 2>/dev/null
      count=$((count + 2))
    done
  done
done
echo "screenshots: $count pictures in $OUT"
