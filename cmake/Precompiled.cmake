# One precompiled header for the Qt and standard headers, built once and reused
# by every library and test target (REUSE_FROM), so that a 2-core machine does
# not compile the Qt headers again for each folder.
add_library(orv_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(orv_pch PUBLIC Qt6::Widgets)
target_precompile_headers(orv_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
set_target_properties(orv_pch PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE OFF)
orv_warnings(orv_pch)

# Adds a library of the project: sources, warnings and the shared header.
function(orv_use_pch target)
    target_precompile_headers(${target} REUSE_FROM orv_pch)
endfunction()
