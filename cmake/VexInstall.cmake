# VexInstall.cmake - what "cmake --install" puts where, relocatable:
#
#   bin/vexhost              lib/libvorrel.so       lib/vex/vexmgr.so and the plug-ins
#   include/vex, include/vorrel                     lib/pkgconfig/vexmgr.pc, vorrel.pc
#   share/man/man8/vexhost.8, man3/vexmgr.3         share/doc/vex/
#
# Every installed binary finds its libraries through an $ORIGIN-relative
# RUNPATH and the .pc files through ${pcfiledir}, so the tree works from any
# prefix and after it is moved.  vexhost finds the module and the plug-ins
# beside itself (../lib/vex) when it runs from an installed tree.

set(VEX_INSTALL_MODULE_DIR lib/vex)

set_target_properties(vexhost PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
set_target_properties(vexmgr PROPERTIES INSTALL_RPATH "$ORIGIN/..")
set(vex_install_plugins "")
foreach(plugin qbxuserreg qbxuserfile ldapauth)
  if(TARGET ${plugin})
    # Beside vexmgr.so, which they link, and one up from libvorrel.so.
    set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
    list(APPEND vex_install_plugins ${plugin})
  endif()
endforeach()

install(TARGETS vexhost RUNTIME DESTINATION bin)
install(TARGETS vorrel LIBRARY DESTINATION lib)
install(TARGETS vexmgr ${vex_install_plugins} LIBRARY DESTINATION ${VEX_INSTALL_MODULE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include FILES_MATCHING PATTERN "*.h")

foreach(pc vexmgr vorrel)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/install/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION lib/pkgconfig)
endforeach()

foreach(page vexhost.8 vexmgr.3)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION share/man/man${section})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/vex)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/vex/docs FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/doc/vex/examples)
