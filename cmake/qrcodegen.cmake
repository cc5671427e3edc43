# qrcodegen: a CMake package where a package manager provides one (vcpkg),
# otherwise Debian's library found through its header and shared object.
find_package(qrcodegencpp CONFIG QUIET)
if(TARGET qrcodegencpp::qrcodegencpp)
  add_library(lumaro_qrcodegen ALIAS qrcodegencpp::qrcodegencpp)
else()
  find_path(QRCODEGEN_INCLUDE_DIR qrcodegen.hpp PATH_SUFFIXES qrcodegen qrcodegencpp REQUIRED)
  find_library(QRCODEGEN_LIBRARY NAMES qrcodegencpp REQUIRED)
  add_library(lumaro_qrcodegen INTERFACE)
  target_include_directories(lumaro_qrcodegen SYSTEM INTERFACE ${QRCODEGEN_INCLUDE_DIR})
  target_link_libraries(lumaro_qrcodegen INTERFACE ${QRCODEGEN_LIBRARY})
endif()
