# Every outside library the project links, found once here. Modules name the imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PCAP REQUIRED IMPORTED_TARGET libpcap)
pkg_check_modules(BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# The Discord bot's playback (discord/voice/playback): mp3 clips decoded by mpg123, resampled
# by soxr, mixed and encoded by Opus.
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
# The peer link's QUIC (core/remote/quic): ngtcp2 0.12 with its GnuTLS crypto helper.
pkg_check_modules(NGTCP2 REQUIRED IMPORTED_TARGET libngtcp2 libngtcp2_crypto_gnutls gnutls)
# The desktop program's window toolkit and its X11 global shortcuts (app/desktop).
if(VARNELL_SHELL)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  # The overlay window's gui test reads its input shape (the X shape extension).
  pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
  pkg_check_modules(LIBNOTIFY REQUIRED IMPORTED_TARGET libnotify)
  # The GL renderer's name, read once to choose WebKit's rendering.
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()
if(VARNELL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VARNELL_BENCH)
  find_package(benchmark REQUIRED)
endif()
