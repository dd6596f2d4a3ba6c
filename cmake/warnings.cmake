# Our own code builds clean with these; third-party headers come in as system
# includes so their warnings stay theirs.
function(vexa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter -Werror)
endfunction()
