# The Debian package (`make package`): the program built as the "deb" variant, its desktop
# entry, icons, AppStream metadata and documentation, put together by CPack.

# Same variant settings as the release program; only the installer kind differs, so the
# updater asks for the Debian package first. One more data library and a link step, no
# second build. Not part of "all": `make package` and the package check build it.
vt_context_data(vt_context_data_deb
  START_URL ${VTOPS_START_URL} UPDATE_ENDPOINT ${VTOPS_UPDATE_ENDPOINT}
  PUBKEY ${VTOPS_UPDATER_PUBKEY} DEV_CA "${VTOPS_DEV_CA}"
  INSTALLER_KIND deb UPDATE_PERIOD_MS ${VTOPS_UPDATE_PERIOD_MS})
vt_program_entry(vantiro-ops-deb vt_context_data_deb)
set_target_properties(vantiro-ops-deb PROPERTIES
  EXCLUDE_FROM_ALL ON
  OUTPUT_NAME vantiro-ops
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
# Full RELRO for the installed program, as Debian's hardening flags give it (a link option).
target_link_options(vantiro-ops-deb PRIVATE LINKER:-z,relro,-z,now)

set(VTOPS_APP_ID com.morlund.vantiro.ops)
set(VTOPS_PKG_SRC ${PROJECT_SOURCE_DIR}/packaging)
set(VTOPS_PKG_GEN ${PROJECT_BINARY_DIR}/packaging)

# Debian wants documentation compressed with the highest level and no timestamp in the gzip
# header, so the package is the same at every build.
set(vtops_gzipped "")
foreach(doc IN ITEMS changelog vantiro-ops.1)
  add_custom_command(
    OUTPUT ${VTOPS_PKG_GEN}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${VTOPS_PKG_SRC}/${doc} ${VTOPS_PKG_GEN}/${doc}
    COMMAND gzip -9nf ${VTOPS_PKG_GEN}/${doc}
    DEPENDS ${VTOPS_PKG_SRC}/${doc}
    VERBATIM)
  list(APPEND vtops_gzipped ${VTOPS_PKG_GEN}/${doc}.gz)
endforeach()
add_custom_target(vtops_package_docs DEPENDS ${vtops_gzipped})
add_dependencies(vantiro-ops-deb vtops_package_docs)

# Everything the package holds is in this component; CPack installs only it, so install
# rules other parts of the tree may add never end up in the package by accident.
set(vtops_c COMPONENT vantiro_ops_deb)
install(TARGETS vantiro-ops-deb RUNTIME DESTINATION bin ${vtops_c})
# Where the program looks for its web-process extension: <bin>/../lib/<package>/web-extensions.
install(TARGETS vtops-navigation-guard LIBRARY DESTINATION lib/vantiro-ops/web-extensions ${vtops_c})
install(FILES ${VTOPS_PKG_SRC}/${VTOPS_APP_ID}.desktop DESTINATION share/applications ${vtops_c})
install(FILES ${VTOPS_PKG_SRC}/${VTOPS_APP_ID}.metainfo.xml DESTINATION share/metainfo ${vtops_c})
# hicolor sizes of the icons in icons/ (the @2x one is the 256-pixel icon).
foreach(pair IN ITEMS "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file} DESTINATION share/icons/hicolor/${size}/apps
          RENAME ${VTOPS_APP_ID}.png ${vtops_c})
endforeach()
install(FILES ${VTOPS_PKG_SRC}/copyright ${VTOPS_PKG_GEN}/changelog.gz
        DESTINATION share/doc/vantiro-ops ${vtops_c})
install(FILES ${VTOPS_PKG_GEN}/vantiro-ops.1.gz DESTINATION share/man/man1 ${vtops_c})

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};vantiro_ops_deb;/")
set(CPACK_PACKAGE_NAME vantiro-ops)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR morlund)
set(CPACK_PACKAGE_CONTACT "morlund <ops@vantiro.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.vantiro.example/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the Vantiro operator area")
# Debian shows these lines as they are: keep them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Vantiro Ops shows the operator area of the Vantiro service in its own window
and adds what a browser tab cannot: a tray icon with a live status line, native
notifications, a secret kept in the desktop's credential store, start at login,
vantiro-ops: links, an offline page and signed self-updates.")
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
# Directories the staging install creates follow the umask otherwise; Debian wants 0755.
set(vtops_dir_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${vtops_dir_mode})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${vtops_dir_mode})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps. It cannot see what the program only talks
# to: the release build trusts the system CA store alone (WebKit through glib-networking and
# the updater through libcurl read it), and without ca-certificates no HTTPS page loads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
# Single instance, tray and notifications use the session bus, updates go through
# PackageKit, WebKit's web-process sandbox needs bubblewrap and xdg-dbus-proxy, and text
# fields are spell-checked with the German and English hunspell dictionaries; the program
# still starts without any of them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "default-dbus-session-bus | dbus-session-bus, packagekit, bubblewrap, xdg-dbus-proxy, hunspell-de-de, hunspell-en-us")

include(CPack)
