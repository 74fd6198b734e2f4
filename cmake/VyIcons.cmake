# The programs' own icons as resources of a winelib program: the resource script is compiled
# once and handed to the link of each program that shows them.
set(VY_ICON_RESOURCE_DIR ${PROJECT_SOURCE_DIR}/common_script)
set(VY_ICON_RESOURCES ${CMAKE_BINARY_DIR}/icon_list.res)

function(vy_add_program_icons target)
  if(NOT TARGET vy_icon_list_resources)
    find_program(VY_WRC wrc REQUIRED)
    file(GLOB _icons CONFIGURE_DEPENDS ${VY_ICON_RESOURCE_DIR}/icon_list_icons/*.ico)
    add_custom_command(OUTPUT ${VY_ICON_RESOURCES}
      COMMAND ${VY_WRC} -I${VY_ICON_RESOURCE_DIR} -o ${VY_ICON_RESOURCES} ${VY_ICON_RESOURCE_DIR}/icon_list.rc
      DEPENDS ${VY_ICON_RESOURCE_DIR}/icon_list.rc ${_icons}
      COMMENT "Program icons")
    add_custom_target(vy_icon_list_resources DEPENDS ${VY_ICON_RESOURCES})
  endif()
  add_dependencies(${target} vy_icon_list_resources)
  target_link_options(${target} PRIVATE ${VY_ICON_RESOURCES})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VY_ICON_RESOURCES})
endfunction()
