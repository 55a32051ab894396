# The Debian 12 packages behind these are listed in scripts/packages/.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

find_package(Qt6 QUIET COMPONENTS Core Gui Widgets Network Sql Test)
if(Qt6_FOUND)
  set(CMAKE_AUTOMOC ON)
  set(CMAKE_AUTORCC ON)
endif()

find_package(OpenCV QUIET COMPONENTS core imgproc imgcodecs stitching)
find_package(benchmark QUIET)

pkg_check_modules(TURBOJPEG IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBUSB IMPORTED_TARGET libusb-1.0)
pkg_check_modules(LIBUDEV IMPORTED_TARGET libudev)
pkg_check_modules(FFMPEG IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
pkg_check_modules(SQLITE3 IMPORTED_TARGET sqlite3)

# Debian's libyuv ships no pkg-config file.
find_path(LIBYUV_INCLUDE_DIR libyuv.h)
find_library(LIBYUV_LIBRARY yuv)
if(LIBYUV_INCLUDE_DIR AND LIBYUV_LIBRARY AND NOT TARGET libyuv::libyuv)
  add_library(libyuv::libyuv UNKNOWN IMPORTED)
  set_target_properties(libyuv::libyuv PROPERTIES
    IMPORTED_LOCATION ${LIBYUV_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LIBYUV_INCLUDE_DIR})
endif()
