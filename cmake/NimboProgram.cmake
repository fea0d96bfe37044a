# nimbo_windows_program(<target> <description> <sources...>): a Unicode Win32 GUI program with the
# shared version resource and its manifest (apps/<target>/<target>.manifest).
function(nimbo_windows_program target description)
  set(NIMBO_RC_NAME ${target})
  set(NIMBO_RC_DESCRIPTION "${description}")
  set(NIMBO_RC_MANIFEST "${CMAKE_CURRENT_SOURCE_DIR}/${target}.manifest")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  add_executable(${target} WIN32 ${ARGN} ${rc})
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  if(MINGW)
    # Sections aligned to pages in the file can be mapped by the loader instead of copied (Wine
    # copies the others into private memory), so only the pages in use are resident; a shipped
    # program carries no symbols.
    target_link_options(${target} PRIVATE -municode -Wl,--file-alignment=4096 $<$<CONFIG:Release,MinSizeRel>:-s>)
  endif()
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${NIMBO_RC_MANIFEST})
endfunction()
