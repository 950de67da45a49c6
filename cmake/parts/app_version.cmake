# The version label of the home screen shows the project version of the build files.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/core/app_services.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS BG_VERSION="${PROJECT_VERSION}")
