# qv_windows_resources(TARGET DESCRIPTION TEXT [ICON FILE]): the version
# resource, the application manifest and optionally the icon of a Windows
# program, compiled by the resource compiler into the executable.
set(QV_PUBLISHER "Quorvane Software")
set(QV_COPYRIGHT "Copyright (C) 2026 Quorvane Software")

function(qv_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION;ICON" "")
  set(QV_MANIFEST_NAME ${target})
  set(QV_FILE_DESCRIPTION "${ARG_DESCRIPTION}")
  set(QV_ORIGINAL_FILENAME ${target}.exe)
  set(QV_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest)
  set(QV_ICON_LINE "")
  if(ARG_ICON)
    # Explorer shows an executable's first icon group; the window class and
    # the tray load it by this id.
    set(QV_ICON_LINE "1 ICON \"${ARG_ICON}\"")
  endif()
  # A version of two numbers (1.0) has its third one 0.
  set(QV_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
  set(QV_VERSION_MINOR ${PROJECT_VERSION_MINOR})
  set(QV_VERSION_PATCH ${PROJECT_VERSION_PATCH})
  foreach(part QV_VERSION_MINOR QV_VERSION_PATCH)
    if("${${part}}" STREQUAL "")
      set(${part} 0)
    endif()
  endforeach()
  set(resources ${CMAKE_SOURCE_DIR}/app/resources)
  configure_file(${resources}/Program.manifest.in ${QV_MANIFEST_FILE} @ONLY)
  configure_file(${resources}/Program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # The resource compiler does not see the manifest or icon as dependencies.
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY
               OBJECT_DEPENDS ${QV_MANIFEST_FILE} ${ARG_ICON})
endfunction()
