# JPEG decoder benchmark: JpegDecDecode against libjpeg-turbo's
# tjDecompressToYUV2 on the same streams, in the same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
add_executable(jpeg_dec_bench ${CMAKE_CURRENT_LIST_DIR}/jpeg_dec_bench.cpp)
target_link_libraries(jpeg_dec_bench PRIVATE rastrum vexa_png PkgConfig::TURBOJPEG)
target_compile_definitions(jpeg_dec_bench PRIVATE VEXA_SHARED_DATA="${PROJECT_SOURCE_DIR}/../shared/data")
vexa_warnings(jpeg_dec_bench)
