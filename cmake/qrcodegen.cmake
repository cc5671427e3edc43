# qrcodegen: vcpkg's CMake package where there is one, otherwise the library
# found by its header and library file (Debian's libqrcodegencpp-dev).
find_package(unofficial-nayuki-qr-code-generator CONFIG QUIET)
if(TARGET unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator)
  add_library(lumaro_qrcodegen ALIAS unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator)
else()
  find_path(QRCODEGEN_INCLUDE_DIR qrcodegen.hpp
    PATH_SUFFIXES qrcodegen qrcodegencpp nayuki-qr-code-generator REQUIRED)
  find_library(QRCODEGEN_LIBRARY NAMES qrcodegencpp nayuki-qr-code-generator REQUIRED)
  add_library(lumaro_qrcodegen INTERFACE)
  target_include_directories(lumaro_qrcodegen SYSTEM INTERFACE ${QRCODEGEN_INCLUDE_DIR})
  target_link_libraries(lumaro_qrcodegen INTERFACE ${QRCODEGEN_LIBRARY})
endif()
