# llhttp: a CMake package where one exists (vcpkg), otherwise its C sources as
# Debian ships them, built here as a small static library.
find_package(llhttp CONFIG QUIET)
if(TARGET llhttp::llhttp_static)
  add_library(lumaro_llhttp ALIAS llhttp::llhttp_static)
elseif(TARGET llhttp::llhttp_shared)
  add_library(lumaro_llhttp ALIAS llhttp::llhttp_shared)
else()
  find_path(LLHTTP_INCLUDE_DIR llhttp.h PATHS /usr/share/include/llhttp /usr/share/llhttp/include REQUIRED)
  find_path(LLHTTP_SOURCE_DIR llhttp.c PATHS /usr/share/llhttp/src /usr/share/llhttp REQUIRED)
  add_library(lumaro_llhttp STATIC
    ${LLHTTP_SOURCE_DIR}/api.c ${LLHTTP_SOURCE_DIR}/http.c ${LLHTTP_SOURCE_DIR}/llhttp.c)
  target_include_directories(lumaro_llhttp SYSTEM PUBLIC ${LLHTTP_INCLUDE_DIR})
  set_target_properties(lumaro_llhttp PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
