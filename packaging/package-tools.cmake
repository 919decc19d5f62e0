# Read by cpack before it makes the package. Without dpkg-shlibdeps, CPack's
# Debian generator only warns and leaves every library the program links out
# of Depends: the package installs without complaint and the program then
# fails to start. Without file, it stops with a message that names neither
# the package to install nor the reason. Both are refused here, before
# anything is made.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(missing_tools)
    foreach(tool IN ITEMS dpkg-shlibdeps file)
        # Looked for on PATH, where the tools that run them look too.
        find_program(tool_path ${tool} NO_CACHE PATHS ENV PATH NO_DEFAULT_PATH)
        if(NOT tool_path)
            list(APPEND missing_tools ${tool})
        endif()
    endforeach()
    if(missing_tools)
        list(JOIN missing_tools " and " missing_text)
        message(FATAL_ERROR
            "The Debian package needs ${missing_text}, which this machine lacks; without "
            "dpkg-shlibdeps the package would miss the libraries the program needs. Install "
            "the Debian packages dpkg-dev and file (or run ./build.sh package, which does).")
    endif()
endif()
