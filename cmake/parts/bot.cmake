# The level bot and the replay player: a library of their own that the tools, tests and
# benchmarks link; the game (and its web download) does not.
bg_glob(BG_BOT_SOURCES ${PROJECT_SOURCE_DIR}/src/bot/*.cpp)
add_library(bg_bot STATIC ${BG_BOT_SOURCES})
target_link_libraries(bg_bot PUBLIC bg_game)
