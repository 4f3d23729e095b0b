# What an install puts beside the program and its manual page: the desktop
# entry, its icon and the AppStream data; then the two Debian packages, the
# game's and the operators', built by `cpack -G DEB` in a build folder
# configured for /usr with the program in games/ (packaging/build-deb.sh, run
# by `make deb`).
#
# `cmake --install` (`make install`, debian/rules) installs the plain files.
# Each package's files form an install component of their own, "deb" (grulk)
# and "deb_server" (grulk-server), which a plain install leaves out: the same
# files as debian/ makes, stripped and compressed as Debian's debhelper leaves
# them, with the changelog and the copyright.

# The desktop entry runs the installed program by its full path: a menu's
# PATH need not hold /usr/games.
set(GRULK_INSTALLED_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/grulk)
set(grulk_desktop ${PROJECT_BINARY_DIR}/org.example.Grulk.desktop)
configure_file(${CMAKE_CURRENT_LIST_DIR}/org.example.Grulk.desktop.in ${grulk_desktop} @ONLY)
set(grulk_icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${grulk_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/grulk.svg RENAME org.example.Grulk.svg DESTINATION ${grulk_icon_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.Grulk.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(grulk_debian ${PROJECT_SOURCE_DIR}/debian)
set(grulk_deb_dir ${PROJECT_BINARY_DIR}/deb)

# Debian wants the manual pages and the changelog compressed, without a time stamp (gzip -n).
set(grulk_deb_files)
foreach(page grulk.6 grulk-server.8)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${grulk_deb_dir}/${page} COPYONLY)
  add_custom_command(OUTPUT ${grulk_deb_dir}/${page}.gz
    COMMAND gzip -9nkf ${page}
    DEPENDS ${grulk_deb_dir}/${page}
    WORKING_DIRECTORY ${grulk_deb_dir}
    VERBATIM)
  list(APPEND grulk_deb_files ${grulk_deb_dir}/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${grulk_deb_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${grulk_debian}/changelog changelog
  COMMAND gzip -9nf changelog
  DEPENDS ${grulk_debian}/changelog
  WORKING_DIRECTORY ${grulk_deb_dir}
  VERBATIM)
add_custom_target(grulk_deb_files ALL DEPENDS ${grulk_deb_files} ${grulk_deb_dir}/changelog.gz)

# A program of a package, stripped as Debian's dh_strip does: without the compilers' notes either.
function(grulk_deb_program target destination component)
  install(TARGETS ${target} RUNTIME DESTINATION ${destination} COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${target}\" COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
# Every package's changelog and copyright, in its own folder of /usr/share/doc.
function(grulk_deb_docs package component)
  install(FILES ${grulk_debian}/copyright ${grulk_deb_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# The game's package, grulk.
grulk_deb_program(grulk ${CMAKE_INSTALL_BINDIR} deb)
install(FILES ${grulk_deb_dir}/grulk.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT deb EXCLUDE_FROM_ALL)
grulk_deb_docs(grulk deb)
install(FILES ${grulk_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/grulk.svg RENAME org.example.Grulk.svg
  DESTINATION ${grulk_icon_dir} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.Grulk.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT deb EXCLUDE_FROM_ALL)

# The operators' package, grulk-server: the server, its manual page and the
# systemd unit where dh_installsystemd puts it (the system's unit folder). No
# maintainer script comes with it, so installing the package neither enables
# nor starts the unit (debian/rules: --no-enable --no-start).
pkg_get_variable(grulk_unit_dir systemd systemdsystemunitdir)
if(NOT grulk_unit_dir)
  set(grulk_unit_dir /lib/systemd/system)
endif()
grulk_deb_program(grulk-server ${CMAKE_INSTALL_SBINDIR} deb_server)
install(FILES ${grulk_deb_dir}/grulk-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
  COMPONENT deb_server EXCLUDE_FROM_ALL)
grulk_deb_docs(grulk-server deb_server)
install(FILES ${grulk_debian}/grulk-server.service DESTINATION ${grulk_unit_dir} COMPONENT deb_server EXCLUDE_FROM_ALL)

# Each package's name, section, priority and description are those of its
# paragraph in debian/control (section and priority else the source's), and
# its maintainer the source's.
file(READ ${grulk_debian}/control grulk_control)
string(REGEX MATCH "^[^\n]+(\n[^\n]+)*" grulk_source_paragraph "${grulk_control}")
function(grulk_control_field paragraph field out)
  if("\n${paragraph}" MATCHES "\n${field}: ([^\n]*)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif("\n${grulk_source_paragraph}" MATCHES "\n${field}: ([^\n]*)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endif()
endfunction()
grulk_control_field("${grulk_source_paragraph}" Maintainer grulk_maintainer)
# A binary package's fields, for its component. Its description: the summary,
# then the lines after it that start with a space (" ." is an empty line),
# given to CPack as plain lines that it indents again.
function(grulk_deb_package package component)
  string(TOUPPER ${component} var)
  string(REGEX MATCH "\nPackage: ${package}\n[^\n]+(\n[^\n]+)*" paragraph "${grulk_control}")
  if(NOT paragraph)
    message(FATAL_ERROR "debian/control has no package ${package}")
  endif()
  grulk_control_field("${paragraph}" Section section)
  grulk_control_field("${paragraph}" Priority priority)
  string(REGEX MATCH "\nDescription: ([^\n]*)((\n [^\n]*)*)" match "${paragraph}")
  set(summary "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\n \\.(\n|$)" "\n\\1" description "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "\n " "\n" description "${description}")
  set(CPACK_DEBIAN_${var}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${var}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${var}_PACKAGE_PRIORITY ${priority} PARENT_SCOPE)
  set(CPACK_DEBIAN_${var}_DESCRIPTION "${summary}${description}" PARENT_SCOPE)
endfunction()
grulk_deb_package(grulk deb)
grulk_deb_package(grulk-server deb_server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grulk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Grulk developers")
set(CPACK_PACKAGE_CONTACT "${grulk_maintainer}")
# One package a component, and only these two components.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb deb_server)
# The unit's folder is outside the prefix: CPack stages with DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${grulk_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
