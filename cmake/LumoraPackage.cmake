# Install rules and the Debian packages (tools/package.sh): "lumora" (the program, the two
# versioned libraries, read-only resources under share/lumora, desktop integration and the
# encoder's udev rule) and "lumora-dev" (the libraries' headers and link names).
# An installed program keeps what it writes in the user's data folder (see UProgramDir.h).

# Packaging builds only what it installs (tools/package.sh names the targets), not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(pkg_dir ${PROJECT_SOURCE_DIR}/packaging)
set(share_dir ${CMAKE_INSTALL_DATADIR}/lumora)
set(app_id org.lumora.Lumora)

install(TARGETS lumora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/core/languages/icLanguage
  DESTINATION ${share_dir} COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/app/idcard/ChinaReader/ICINIT.INI
  DESTINATION ${share_dir}/ChinaReader COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/ DESTINATION ${share_dir}/db COMPONENT Runtime
  FILES_MATCHING PATTERN "*.sql")
# Copied into a new data folder on the first start.
install(FILES ${pkg_dir}/Config.ini DESTINATION ${share_dir}/defaults COMPONENT Runtime)

install(FILES ${pkg_dir}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
install(FILES ${pkg_dir}/${app_id}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)
configure_file(${pkg_dir}/${app_id}.metainfo.xml ${CMAKE_CURRENT_BINARY_DIR}/packaging/${app_id}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${app_id}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT Runtime)
install(FILES ${pkg_dir}/60-lumora-encoder.rules DESTINATION lib/udev/rules.d COMPONENT Runtime)

# Manual page and changelog go compressed (gzip -9n: no name or time stamp inside).
set(gz_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging/gz)
configure_file(${pkg_dir}/lumora.1.in ${gz_dir}/lumora.1 @ONLY)
configure_file(${pkg_dir}/changelog.in ${gz_dir}/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${gz_dir}/lumora.1.gz ${gz_dir}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf lumora.1 changelog
  WORKING_DIRECTORY ${gz_dir}
  DEPENDS ${gz_dir}/lumora.1 ${gz_dir}/changelog
  VERBATIM)
add_custom_target(lumora_package_docs ALL DEPENDS ${gz_dir}/lumora.1.gz ${gz_dir}/changelog.gz)
install(FILES ${gz_dir}/lumora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
foreach(pair Runtime:lumora Development:lumora-dev)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${pkg_dir}/copyright ${gz_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumora developers")
set(CPACK_PACKAGE_CONTACT "Lumora developers <lumora@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME lumora)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
# Qt loads the database driver and the window-system plugin at run time: dpkg-shlibdeps
# cannot see them.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS
  "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n, libqt6sql6-psql, libqt6sql6-odbc, tdsodbc")
# The libraries' ldconfig runs through the trigger; the scripts apply the udev rule to an
# encoder that is already plugged in.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${pkg_dir}/triggers ${pkg_dir}/postinst ${pkg_dir}/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack indents the description and turns empty lines into " .".
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "offline IC-card access-control management
Lumora manages an offline IC-card access-control and elevator installation:
operators define controllers and named permissions, issue cards to persons,
blacklist lost cards and write cards through a USB card encoder. Data is
kept in a local database file or on a shared PostgreSQL or SQL Server
database.

The package holds the program, the card-encoder library (Encodra), the
identity-card reader library (Vantid) and the udev rule that lets the
logged-in user use the encoder.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME lumora-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "lumora (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "headers of Lumora's card-encoder and identity-card libraries
C headers and link names of Encodra (drives the USB card encoder, one
function per encoder command) and Vantid (reads resident identity cards on a
SAM reader), for programs that use the two libraries.")

include(CPack)
