# Fails when a library below the user interface names a widget module (or, for the order, the
# shell) among the libraries it links. LIBRARY names it, LINKS lists what it links.
foreach(library IN LISTS LINKS)
    if(library MATCHES "Widgets|PrintSupport|Svg|karvel_shell|karvel_printing|karvel_sales")
        message(FATAL_ERROR "${LIBRARY} links ${library}; it must stay below the user interface")
    endif()
endforeach()
message(STATUS "${LIBRARY} links: ${LINKS}")
