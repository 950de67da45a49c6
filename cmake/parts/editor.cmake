# The level editor: its model, the share code, the kept levels, the rating and its scene. The
# game links it (the editor is a scene of the game), and with it the bot that rates a level.
bg_glob(BG_EDITOR_SOURCES ${PROJECT_SOURCE_DIR}/src/editor/*.cpp)
add_library(bg_editor STATIC ${BG_EDITOR_SOURCES})
target_link_libraries(bg_editor PUBLIC bg_bot)
