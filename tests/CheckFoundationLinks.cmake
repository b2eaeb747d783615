# Fails when the foundation library's link list names a widget module.
foreach(library IN LISTS LINKS)
    if(library MATCHES "Widgets|PrintSupport|Svg")
        message(FATAL_ERROR "karvel_foundation links ${library}; it must link Qt Core and Gui only")
    endif()
endforeach()
message(STATUS "karvel_foundation links: ${LINKS}")
