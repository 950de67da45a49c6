# The version pictures kept between runs are written for: a new version paints them again.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/render/picture_cache.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS BG_VERSION="${PROJECT_VERSION}")
