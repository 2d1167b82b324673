# Warning flags for the project's own targets; call voziv_warnings(target) on each.
function(voziv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
                         -Woverloaded-virtual -Wno-unused-parameter)
  if(VOZIV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
