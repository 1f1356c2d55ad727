# Project code builds warning-free with these; apply with orv_warnings(target).
function(orv_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
