# The credential store encrypts at rest with libcrypto (Debian: libssl-dev).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(bg_platform PRIVATE OpenSSL::Crypto)

# The desktop keeps the credential store's key in the system's secret service where one runs
# (Debian: libsecret-1-dev); without it the key stays in its file.
if(NOT EMSCRIPTEN)
  pkg_check_modules(LIBSECRET IMPORTED_TARGET libsecret-1)
  if(LIBSECRET_FOUND)
    target_link_libraries(bg_platform PRIVATE PkgConfig::LIBSECRET)
    set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/storage/secret_service.cpp
                 APPEND PROPERTY COMPILE_DEFINITIONS BG_HAVE_LIBSECRET=1)
  endif()
endif()
