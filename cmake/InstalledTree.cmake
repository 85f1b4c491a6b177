# Where an installed tree keeps each part of the program, relative to its prefix. The install
# rules take their destinations from here, and the program and its helper look for the parts
# through the header this writes (installed_tree.h, read through `tallowin_installed_tree`), so
# what is installed and where the program looks are one list.
set(TALLOWIN_PROGRAM_DIR bin)
set(TALLOWIN_MODULE_DIR lib/tallowin)
set(TALLOWIN_RUNTIME_DIR lib/tallowin/runtime)
set(TALLOWIN_WEB_MODULE_FILE ${CMAKE_SHARED_MODULE_PREFIX}tallowin_web${CMAKE_SHARED_MODULE_SUFFIX})
# The desktop entry's id, which the icon and the AppStream metadata are named after.
set(TALLOWIN_DESKTOP_ID com.tallowin.desktop)
file(RELATIVE_PATH TALLOWIN_MODULE_FROM_PROGRAM /${TALLOWIN_PROGRAM_DIR} /${TALLOWIN_MODULE_DIR})
file(RELATIVE_PATH TALLOWIN_RUNTIME_FROM_PROGRAM /${TALLOWIN_PROGRAM_DIR} /${TALLOWIN_RUNTIME_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/installed_tree.h.in
  ${CMAKE_BINARY_DIR}/generated/installed_tree.h @ONLY)
add_library(tallowin_installed_tree INTERFACE)
target_include_directories(tallowin_installed_tree INTERFACE ${CMAKE_BINARY_DIR}/generated)

# tallowin_install_configured(<template> <name> <destination>): configures the template (its
# @VARIABLES@, at configure time) and installs it as <name> in <destination>, with each
# "@TALLOWIN_PREFIX@" replaced as the install is made by the prefix it is made into (the one
# `cmake --install --prefix` gives, else the configured one), so that an installed file names its
# own tree. DESTDIR stages the file without changing what it names, as packagers expect.
function(tallowin_install_configured template name destination)
  set(TALLOWIN_PREFIX "@TALLOWIN_PREFIX@")
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/installed/${name})
  configure_file(${template} ${configured} @ONLY)
  install(CODE "
    file(READ \"${configured}\" text)
    string(REPLACE \"@TALLOWIN_PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    message(STATUS \"Installing: \${target}\")
    file(WRITE \"\${target}\" \"\${text}\")")
endfunction()
