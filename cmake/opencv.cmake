# OpenCV's core and imgproc, the independent reference of the resizes in the
# tests. Found by header and library so that Debian's
# libopencv-imgproc-dev alone is enough (its CMake package comes only with the
# whole libopencv-dev).
function(vexa_find_opencv)
  if(TARGET vexa_opencv)
    return()
  endif()
  find_path(VEXA_OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
  find_library(VEXA_OPENCV_CORE opencv_core REQUIRED)
  find_library(VEXA_OPENCV_IMGPROC opencv_imgproc REQUIRED)
  add_library(vexa_opencv INTERFACE IMPORTED GLOBAL)
  target_include_directories(vexa_opencv SYSTEM INTERFACE ${VEXA_OPENCV_INCLUDE_DIR})
  target_link_libraries(vexa_opencv INTERFACE ${VEXA_OPENCV_IMGPROC} ${VEXA_OPENCV_CORE})
endfunction()
