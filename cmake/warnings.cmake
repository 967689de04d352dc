# set_project_warnings(target): the warning set every target of the project builds with.
function(set_project_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(DOSPC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
