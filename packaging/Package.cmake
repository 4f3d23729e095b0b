# What an install puts beside the program and its manual page: the desktop
# entry, its icon and the AppStream data; then the Debian package, built by
# `cpack -G DEB` in a build folder configured for /usr with the program in
# games/ (packaging/build-deb.sh, run by `make deb`).
#
# `cmake --install` (`make install`, debian/rules) installs the plain files.
# The package's files form an install component of their own, "deb", which a
# plain install leaves out: the same files, stripped and compressed as
# Debian's debhelper leaves them, with the changelog and the copyright.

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
configure_file(${PROJECT_SOURCE_DIR}/man/grulk.6 ${grulk_deb_dir}/grulk.6 COPYONLY)

# Debian wants the manual page and the changelog compressed, without a time stamp (gzip -n).
add_custom_command(OUTPUT ${grulk_deb_dir}/grulk.6.gz
  COMMAND gzip -9nkf grulk.6
  DEPENDS ${grulk_deb_dir}/grulk.6
  WORKING_DIRECTORY ${grulk_deb_dir}
  VERBATIM)
add_custom_command(OUTPUT ${grulk_deb_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${grulk_debian}/changelog changelog
  COMMAND gzip -9nf changelog
  DEPENDS ${grulk_debian}/changelog
  WORKING_DIRECTORY ${grulk_deb_dir}
  VERBATIM)
add_custom_target(grulk_deb_files ALL DEPENDS ${grulk_deb_dir}/grulk.6.gz ${grulk_deb_dir}/changelog.gz)

install(TARGETS grulk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT deb EXCLUDE_FROM_ALL)
# Stripped as Debian's dh_strip does: without the compilers' notes either.
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/grulk\" COMMAND_ERROR_IS_FATAL ANY)"
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${grulk_deb_dir}/grulk.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${grulk_debian}/copyright ${grulk_deb_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${grulk_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/grulk.svg RENAME org.example.Grulk.svg
  DESTINATION ${grulk_icon_dir} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.Grulk.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT deb EXCLUDE_FROM_ALL)

# The package's name, section, maintainer and description are those of
# debian/control, the source package's.
file(READ ${grulk_debian}/control grulk_control)
function(grulk_control_field field out)
  string(REGEX MATCH "\n${field}: ([^\n]*)" match "${grulk_control}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
grulk_control_field(Maintainer grulk_maintainer)
grulk_control_field(Section grulk_section)
grulk_control_field(Priority grulk_priority)
grulk_control_field(Description grulk_summary)
# The long description: the lines after the summary that start with a space
# (" ." is an empty line).
string(REGEX MATCH "\nDescription: [^\n]*\n(( [^\n]*\n?)+)" match "${grulk_control}")
string(REGEX REPLACE "(^|\n) \\.(\n|$)" "\\1\\2" grulk_description "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" grulk_description "${grulk_description}")
string(STRIP "${grulk_description}" grulk_description)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grulk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Grulk developers")
set(CPACK_PACKAGE_CONTACT "${grulk_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${grulk_summary}")
set(CPACK_PACKAGE_DESCRIPTION "${grulk_description}")
# Only the "deb" component goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};grulk;deb;/")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${grulk_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION ${grulk_section})
set(CPACK_DEBIAN_PACKAGE_PRIORITY ${grulk_priority})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
