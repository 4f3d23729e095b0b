# The Debian package, built by `cpack -G DEB` in a build folder configured for /usr
# (packaging/build-deb.sh, run by `make deb`).
#
# The package's files form an install component of their own, "deb", which a plain
# `cmake --install` leaves out: `make install` still installs bin/grulk and the
# uncompressed manual page under its prefix, and the package gets the Debian layout.

set(grulk_deb_dir ${PROJECT_BINARY_DIR}/deb)
configure_file(${PROJECT_SOURCE_DIR}/man/grulk.6.in ${grulk_deb_dir}/grulk.6 @ONLY)

# Debian wants the manual page and the changelog compressed, without a time stamp (gzip -n).
add_custom_command(OUTPUT ${grulk_deb_dir}/grulk.6.gz
  COMMAND gzip -9nkf grulk.6
  DEPENDS ${grulk_deb_dir}/grulk.6
  WORKING_DIRECTORY ${grulk_deb_dir}
  VERBATIM)
add_custom_command(OUTPUT ${grulk_deb_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog changelog
  COMMAND gzip -9nf changelog
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  WORKING_DIRECTORY ${grulk_deb_dir}
  VERBATIM)
add_custom_target(grulk_deb_files ALL DEPENDS ${grulk_deb_dir}/grulk.6.gz ${grulk_deb_dir}/changelog.gz)

# Paths under /usr, as Debian's policy puts a game's files.
install(TARGETS grulk RUNTIME DESTINATION games COMPONENT deb EXCLUDE_FROM_ALL)
# Stripped as Debian's dh_strip does: without the compilers' notes either.
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/grulk\" COMMAND_ERROR_IS_FATAL ANY)"
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${grulk_deb_dir}/grulk.6.gz DESTINATION share/man/man6 COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${grulk_deb_dir}/changelog.gz
  DESTINATION share/doc/grulk COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.Grulk.desktop
  DESTINATION share/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/grulk.svg RENAME org.example.Grulk.svg
  DESTINATION share/icons/hicolor/scalable/apps COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.Grulk.metainfo.xml
  DESTINATION share/metainfo COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grulk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Grulk developers")
set(CPACK_PACKAGE_CONTACT "Grulk developers <grulk@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based dungeon game of twenty levels for the terminal")
set(CPACK_PACKAGE_DESCRIPTION [[
Grulk is a single-player, turn-based dungeon game for an 80-column, 25-row
colour terminal. The player enters a maze of 20 levels of 20 numbered rooms,
joined by two-way passages and one-way secret doors, fights monsters, takes
gold, survives GrulkMagic, GrulkGass and earthquakes, trades Experience for
Strength and Speed, and hunts the Grulk on level 20.

The game keeps the best scores, saves games to files, keeps the game in play
when the terminal hangs up, and records games and replays them.]])
# Only the "deb" component goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};grulk;deb;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Grulk developers <grulk@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
