# The credential store encrypts at rest with libcrypto (Debian: libssl-dev).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(bg_platform PRIVATE OpenSSL::Crypto)
