# The presentation layer's build: fonts found at configure time, and the SDL2 backend library
# (desktop window, audio device, stdin automation channel) that `bubblegrove` links when present.

# The game's TrueType fonts come from a Debian fonts package; nothing of it is committed.
find_path(BG_FONT_DIR Quicksand-Bold.ttf
  PATHS /usr/share/fonts/truetype/quicksand /usr/share/fonts/truetype/dejavu
  NO_DEFAULT_PATH)
if(BG_FONT_DIR)
  target_compile_definitions(bg_platform PRIVATE BG_FONT_DIR="${BG_FONT_DIR}")
else()
  message(WARNING "fonts-quicksand not found: text will not be drawn (run scripts/deps.sh)")
endif()

# stb_truetype and stb_image_write (header only, from libstb-dev).
find_path(BG_STB_INCLUDE stb/stb_truetype.h REQUIRED)

find_package(SDL2 QUIET)
file(GLOB_RECURSE BG_SDL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/backend/sdl/*.cpp)
if(SDL2_FOUND AND BG_SDL_SOURCES)
  add_library(bg_sdl STATIC ${BG_SDL_SOURCES})
  target_link_libraries(bg_sdl PUBLIC bg_platform PRIVATE SDL2::SDL2)
  target_compile_definitions(bg_sdl PUBLIC BG_HAVE_SDL=1)
  find_package(Threads REQUIRED)
  target_link_libraries(bg_sdl PRIVATE Threads::Threads)
elseif(NOT SDL2_FOUND)
  message(WARNING "SDL2 not found: the game builds headless only (run scripts/deps.sh)")
endif()
