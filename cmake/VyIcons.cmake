# The programs' own icons as resources of a winelib program: a resource script is compiled
# once and handed to the link of each program that shows its icons. The icon files lie in the
# folder <name>_icons beside the script <name>.rc.
function(vy_add_icon_resources target rc_file)
  get_filename_component(_dir ${rc_file} DIRECTORY)
  get_filename_component(_name ${rc_file} NAME_WE)
  set(_res ${CMAKE_BINARY_DIR}/${_name}.res)
  if(NOT TARGET vy_${_name}_resources)
    find_program(VY_WRC wrc REQUIRED)
    file(GLOB _icons CONFIGURE_DEPENDS ${_dir}/${_name}_icons/*.ico)
    add_custom_command(OUTPUT ${_res}
      COMMAND ${VY_WRC} -I${_dir} -o ${_res} ${rc_file}
      DEPENDS ${rc_file} ${_icons}
      COMMENT "Icons of ${_name}")
    add_custom_target(vy_${_name}_resources DEPENDS ${_res})
  endif()
  add_dependencies(${target} vy_${_name}_resources)
  target_link_options(${target} PRIVATE ${_res})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_res})
endfunction()

# The converter's icons, which the shared dialogs show as well.
function(vy_add_program_icons target)
  vy_add_icon_resources(${target} ${PROJECT_SOURCE_DIR}/common_script/icon_list.rc)
endfunction()

# The searcher's own icons, resources 1000 to 1008 of its module.
function(vy_add_searcher_icons target)
  vy_add_icon_resources(${target} ${PROJECT_SOURCE_DIR}/searcher/searcher_icon_list.rc)
endfunction()
