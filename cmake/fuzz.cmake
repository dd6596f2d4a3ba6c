# vexa_fuzz_targets(<libraries>...): each <name>_fuzz.cpp of the calling
# folder becomes a libFuzzer target linked with the libraries; corpus/<name>/
# (when present) seeds it. CTest runs every target for FUZZ_SECONDS (label "fuzz").
function(vexa_fuzz_targets)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    vexa_warnings(${name})
    set(corpus)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
      set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    endif()
    set(work ${CMAKE_CURRENT_BINARY_DIR}/work-${name})
    add_test(NAME fuzz.${name}
             COMMAND sh -c "mkdir -p '${work}' && exec \"$0\" -max_total_time=\${FUZZ_SECONDS:-20} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix='${work}/' '${work}' \"$@\""
                     $<TARGET_FILE:${name}> ${corpus})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  endforeach()
endfunction()
