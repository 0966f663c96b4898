# Debian's libraries, found through pkg-config; each becomes PkgConfig::NAME.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(OPENCC REQUIRED IMPORTED_TARGET opencc)
# Debian's pocketsphinx.pc names /usr/include/sphinxbase, which does not
# exist (the headers are under the multiarch folder), and CMake refuses an
# imported target with a missing include folder: build the target by hand,
# keeping only the folders that exist.
pkg_check_modules(SPHINX REQUIRED pocketsphinx sphinxbase)
add_library(vl_sphinx INTERFACE)
foreach(dir ${SPHINX_INCLUDE_DIRS})
  if(EXISTS ${dir})
    target_include_directories(vl_sphinx INTERFACE ${dir})
  endif()
endforeach()
target_link_libraries(vl_sphinx INTERFACE ${SPHINX_LINK_LIBRARIES})

find_package(GTest REQUIRED)
find_package(CLI11 REQUIRED CONFIG)
