# Read by cpack before it makes the Debian package. The package's Depends is
# worked out by dpkg-shlibdeps (Debian's dpkg-dev), on the programs that file
# finds among the files; without either, CPack would make a package that
# depends on nothing, with only a note in passing. Each is looked for on the
# PATH, as a user's shell finds it.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool_and_package IN ITEMS "dpkg-shlibdeps;dpkg-dev" "file;file")
        list(GET tool_and_package 0 tool)
        list(GET tool_and_package 1 package)
        unset(tool_path)  # a path found for the tool before would stop the search
        find_program(tool_path ${tool} NO_CACHE NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH)
        if(NOT tool_path)
            message(FATAL_ERROR "The Debian package needs ${tool}, which is not installed: "
                "sudo apt install ${package}")
        endif()
    endforeach()
endif()
