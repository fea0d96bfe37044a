# nimbo_load_on_first_use(TARGET LIB...): the program loads these system libraries when it first
# calls into them instead of before its first line runs. Every library loaded at start costs the
# start-up time (under Wine several milliseconds each), and most are needed only after the first
# window is on the screen, or never in a session.
function(nimbo_load_on_first_use target)
  if(MSVC)
    foreach(lib IN LISTS ARGN)
      target_link_options(${target} PRIVATE "/DELAYLOAD:${lib}.dll")
    endforeach()
    target_link_libraries(${target} PRIVATE delayimp)
    return()
  endif()
  # GNU ld has no delay-load switch: dlltool writes delay-import libraries under the ordinary
  # names into a folder searched first, so the target's usual "-lshell32" finds them.
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-on-first-use)
  set(outputs)
  foreach(lib IN LISTS ARGN)
    find_library(NIMBO_IMPORT_LIB_${lib} NAMES lib${lib}.a ${lib} REQUIRED)
    set(out ${dir}/lib${lib}.a)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/delay_import_lib.sh ${CMAKE_NM} ${CMAKE_DLLTOOL}
              ${NIMBO_IMPORT_LIB_${lib}} ${lib}.dll ${out}
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/delay_import_lib.sh ${NIMBO_IMPORT_LIB_${lib}}
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target}_on_first_use DEPENDS ${outputs})
  add_dependencies(${target} ${target}_on_first_use)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${outputs})
  target_link_directories(${target} BEFORE PRIVATE ${dir})
endfunction()
