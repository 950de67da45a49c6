# Starts the local account service for ./play (sourced): builds it, keeps its data in the
# game's data folder, stops it when the calling shell exits. Reuses one already listening.
# BG_LOCAL_SERVICE_PORT (8787) moves every local address at once; BG_WEB_PORT (8080) names the
# web page whose origin may read the service's answers.

# Exports the addresses and local keys of every service the game talks to, all on the local
# service at 127.0.0.1:PORT (the game and the service read the same variables). Values already
# set are kept.
local_service_environment() {
  local port="$1" base="http://127.0.0.1:$1"
  export BG_BACKEND_URL="${BG_BACKEND_URL:-$base}" BG_GRAPH_URL="${BG_GRAPH_URL:-$base}"
  export BG_BACKEND_TITLE_ID="${BG_BACKEND_TITLE_ID:-BGLOCAL}"
  export BG_FACEBOOK_APP_ID="${BG_FACEBOOK_APP_ID:-bubblegrove-local}"
  export BG_FACEBOOK_CLIENT_TOKEN="${BG_FACEBOOK_CLIENT_TOKEN:-local-client-token}"
  export BG_MEASUREMENT_URL="${BG_MEASUREMENT_URL:-$base}" BG_MEASUREMENT_ID="${BG_MEASUREMENT_ID:-G-LOCAL}"
  export BG_MEASUREMENT_API_SECRET="${BG_MEASUREMENT_API_SECRET:-local-api-secret}"
  export BG_GAMEANALYTICS_URL="${BG_GAMEANALYTICS_URL:-$base}"
  export BG_GAMEANALYTICS_GAME_KEY="${BG_GAMEANALYTICS_GAME_KEY:-local-game-key}"
  export BG_GAMEANALYTICS_SECRET_KEY="${BG_GAMEANALYTICS_SECRET_KEY:-local-secret-key}"
  export BG_REMOTE_CONFIG_URL="${BG_REMOTE_CONFIG_URL:-$base}"
  export BG_FIREBASE_INSTALLATIONS_URL="${BG_FIREBASE_INSTALLATIONS_URL:-$base}"
  export BG_FIREBASE_PROJECT_ID="${BG_FIREBASE_PROJECT_ID:-bubblegrove-local}"
  export BG_FIREBASE_API_KEY="${BG_FIREBASE_API_KEY:-local-api-key}"
  export BG_FIREBASE_APP_ID="${BG_FIREBASE_APP_ID:-1:000000000000:web:bubblegrovelocal}"
  # Crash reports of earlier runs go to its crash collector (the page /_crash lists them).
  export BG_CRASH_DSN="${BG_CRASH_DSN:-http://local-crash-key@127.0.0.1:$port/1}"
}

start_local_service() {
  local root="$1" port="${BG_LOCAL_SERVICE_PORT:-8787}" web="${BG_WEB_PORT:-8080}"
  local data="${BUBBLEGROVE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/bubblegrove}"
  local_service_environment "$port"
  if curl -s -o /dev/null "http://127.0.0.1:$port/device" 2>/dev/null; then
    echo "local account service already on 127.0.0.1:$port"
    return 0
  fi
  cmake -S "$root" -B "$root/build/service" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build/service" --target account_service >/dev/null
  mkdir -p "$data" && chmod 700 "$data"
  "$root/build/service/tools/account_service" --db "$data/account_service.db" --port "$port" \
    --title-id "$BG_BACKEND_TITLE_ID" --app-id "$BG_FACEBOOK_APP_ID" --client-token "$BG_FACEBOOK_CLIENT_TOKEN" \
    --page-origin "http://127.0.0.1:$web" --page-origin "http://localhost:$web" &
  BG_LOCAL_SERVICE_PID=$!
  # exec replaces this shell: the service is stopped by a watcher when the game's process ends.
  ( while kill -0 "$$" 2>/dev/null; do sleep 1; done; kill "$BG_LOCAL_SERVICE_PID" 2>/dev/null ) &
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/device" && return 0
    sleep 0.1
  done
  echo "local account service did not start; online login will fail" >&2
}
