# HTTP for the outside services: libcurl on the desktop (Debian: libcurl4-openssl-dev).
find_package(CURL REQUIRED)
target_link_libraries(bg_platform PUBLIC CURL::libcurl)
