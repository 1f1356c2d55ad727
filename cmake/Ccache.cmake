# ccache speeds up rebuilds on the same machine; precompiled headers need its
# sloppiness settings, or every compile using them would be a cache miss. The
# base folder makes paths relative and the build folder stays out of the hash,
# so that a fresh clone in another folder (as CI makes) can hit the cache
# filled by earlier builds.
find_program(ORV_CCACHE ccache)
if(ORV_CCACHE)
    set(ORV_LAUNCHER ${CMAKE_COMMAND} -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "CCACHE_NOHASHDIR=1"
        ${ORV_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ORV_LAUNCHER})
    set(CMAKE_C_COMPILER_LAUNCHER ${ORV_LAUNCHER})
endif()
