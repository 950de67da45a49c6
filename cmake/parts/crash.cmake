# A crash report's stack names the game's own functions: the executables export their symbols
# to the dynamic table, where backtrace_symbols_fd finds them.
if(NOT EMSCRIPTEN)
  add_link_options(-rdynamic)
endif()
