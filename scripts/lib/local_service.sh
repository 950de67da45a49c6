# Starts the local account service for ./play (sourced): builds it, keeps its data in the
# game's data folder, stops it when the calling shell exits. Reuses one already listening.
start_local_service() {
  local root="$1" port="${BG_LOCAL_SERVICE_PORT:-8787}"
  local data="${BUBBLEGROVE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/bubblegrove}"
  # The analytics collectors and the remote values of the same service, with its local keys
  # (the game and the service read the same variables).
  local base="http://127.0.0.1:$port"
  export BG_MEASUREMENT_URL="${BG_MEASUREMENT_URL:-$base}" BG_MEASUREMENT_ID="${BG_MEASUREMENT_ID:-G-LOCAL}"
  export BG_MEASUREMENT_API_SECRET="${BG_MEASUREMENT_API_SECRET:-local-api-secret}"
  export BG_GAMEANALYTICS_URL="${BG_GAMEANALYTICS_URL:-$base}"
  export BG_GAMEANALYTICS_GAME_KEY="${BG_GAMEANALYTICS_GAME_KEY:-local-game-key}"
  export BG_GAMEANALYTICS_SECRET_KEY="${BG_GAMEANALYTICS_SECRET_KEY:-local-secret-key}"
  export BG_REMOTE_CONFIG_URL="${BG_REMOTE_CONFIG_URL:-$base}"
  export BG_FIREBASE_INSTALLATIONS_URL="${BG_FIREBASE_INSTALLATIONS_URL:-$base}"
  export BG_FIREBASE_PROJECT_ID="${BG_FIREBASE_PROJECT_ID:-bubblegrove-local}"
  export BG_FIREBASE_API_KEY="${BG_FIREBASE_API_KEY:-local-api-key}"
  # Crash reports of earlier runs go to its crash collector (the page /_crash lists them).
  export BG_CRASH_DSN="${BG_CRASH_DSN:-http://local-crash-key@127.0.0.1:$port/1}"
  if curl -s -o /dev/null "http://127.0.0.1:$port/device" 2>/dev/null; then
    echo "local account service already on 127.0.0.1:$port"
    return 0
  fi
  cmake -S "$root" -B "$root/build/service" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build/service" --target account_service >/dev/null
  mkdir -p "$data" && chmod 700 "$data"
  "$root/build/service/tools/account_service" --db "$data/account_service.db" --port "$port" \
    --title-id BGLOCAL --app-id bubblegrove-local --client-token local-client-token &
  BG_LOCAL_SERVICE_PID=$!
  # exec replaces this shell: the service is stopped by a watcher when the game's process ends.
  ( while kill -0 "$$" 2>/dev/null; do sleep 1; done; kill "$BG_LOCAL_SERVICE_PID" 2>/dev/null ) &
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/device" && return 0
    sleep 0.1
  done
  echo "local account service did not start; online login will fail" >&2
}
