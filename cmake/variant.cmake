# vt_context_data(<target> START_URL <url> UPDATE_ENDPOINT <url> PUBKEY <b64>
#                  UPDATE_PERIOD_MS <ms> [DEV_CA <file>] [INSTALLER_KIND <kind>])
# Generates the compiled-in configuration, asset table and icon of one build variant into a
# static library <target>. The default service host is the start URL's host; its bare
# domain drops a leading "www."; the default start URL is https on that host (and port) at
# "/operator".
# vt_is_local_or_test_host(<host> <out>): whether <host> (lower case, IPv6 in brackets)
# names this machine or a name that never resolves on the internet: localhost and
# *.localhost, 127.0.0.0/8, [::1], and *.test (RFC 6761). Not *.example: the release
# placeholder host is one, and a development CA has no business there.
function(vt_is_local_or_test_host host out)
  if(host MATCHES "^(localhost|.+\\.localhost|.+\\.test|\\[::1\\])$"
     OR host MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(vt_context_data target)
  cmake_parse_arguments(V "" "START_URL;UPDATE_ENDPOINT;PUBKEY;DEV_CA;INSTALLER_KIND;UPDATE_PERIOD_MS"
                        "" ${ARGN})
  if(NOT V_INSTALLER_KIND)
    set(V_INSTALLER_KIND unknown)
  endif()
  # No default here: the release period is VTOPS_UPDATE_PERIOD_MS's, and a variant that
  # forgot to pass one would quietly get some other value.
  if(NOT V_UPDATE_PERIOD_MS)
    message(FATAL_ERROR "${target}: UPDATE_PERIOD_MS is required")
  endif()
  set(ca_depends "")
  if(V_DEV_CA)
    if(NOT EXISTS "${V_DEV_CA}")
      message(FATAL_ERROR "${target}: development CA ${V_DEV_CA} does not exist")
    endif()
    set(ca_depends "${V_DEV_CA}")
  endif()
  if(NOT V_START_URL MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://([^/?#@]*@)?(\\[[^]]*\\]|[^/:?#]+)(:[0-9]+)?")
    message(FATAL_ERROR "${target}: start URL has no host: ${V_START_URL}")
  endif()
  # Copied at once: every later string() call resets the CMAKE_MATCH_ variables.
  set(port "${CMAKE_MATCH_3}")
  string(TOLOWER "${CMAKE_MATCH_2}" host)
  string(REGEX REPLACE "^www\\." "" bare "${host}")
  set(default_start "https://${host}${port}/operator")
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" platform)
  if(V_DEV_CA)
    vt_is_local_or_test_host("${host}" local)
    if(NOT local)
      message(WARNING
        "${target}: the development CA ${V_DEV_CA} is trusted for ${host}, which is not a local "
        "or test host. A program built like this trusts a private CA for that host: never "
        "ship it. Development CAs are meant for localhost, *.localhost, 127.x.x.x, [::1] and "
        "*.test.")
    endif()
  endif()

  # The version and the updater key are checked by the program's own readers.
  set(check "")
  set(check_depends "")
  if(TARGET vt-config-check)
    set(check --checker $<TARGET_FILE:vt-config-check>)
    set(check_depends vt-config-check)
  endif()

  set(gen ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${gen})
  add_custom_command(
    OUTPUT ${gen}/app_config_data.cpp
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/gen-app-config
            --config ${PROJECT_SOURCE_DIR}/config/app.json --out ${gen}/app_config_data.cpp
            --start-url ${V_START_URL} --default-service-host ${host}
            --bare-service-domain ${bare} --default-start-url ${default_start}
            --update-endpoint ${V_UPDATE_ENDPOINT} --pubkey ${V_PUBKEY}
            --dev-ca=${V_DEV_CA} --platform ${platform} --arch ${CMAKE_SYSTEM_PROCESSOR}
            --installer-kind ${V_INSTALLER_KIND} --update-period-ms ${V_UPDATE_PERIOD_MS}
            ${check}
    DEPENDS ${PROJECT_SOURCE_DIR}/config/app.json ${PROJECT_SOURCE_DIR}/tools/gen-app-config
            ${ca_depends} ${check_depends}
    COMMENT "Compiling in the configuration (${target})"
    VERBATIM)

  file(GLOB_RECURSE offline_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/offline/*)
  add_custom_command(
    OUTPUT ${gen}/embedded_assets.cpp
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/gen-assets
            --root ${PROJECT_SOURCE_DIR}/offline --out ${gen}/embedded_assets.cpp
            --brotli ${BROTLI_TOOL}
            --set DEFAULT_SERVICE_HOST=${host} --set DEFAULT_START_URL=${default_start}
    DEPENDS ${offline_files} ${PROJECT_SOURCE_DIR}/tools/gen-assets
    COMMENT "Embedding the offline page (${target})"
    VERBATIM)

  set(icon_png ${PROJECT_SOURCE_DIR}/icons/128x128@2x.png)
  add_custom_command(
    OUTPUT ${gen}/embedded_icon.cpp
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/gen-embed embedded_icon_png
            ${icon_png} ${gen}/embedded_icon.cpp
    DEPENDS ${icon_png} ${PROJECT_SOURCE_DIR}/tools/gen-embed
    VERBATIM)

  add_library(${target} STATIC
    ${gen}/app_config_data.cpp ${gen}/embedded_assets.cpp ${gen}/embedded_icon.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  # VTOPS_DEV_CA tells vt_program_entry to link the development trust.
  set_target_properties(${target} PROPERTIES
    VTOPS_DEFAULT_SERVICE_HOST "${host}" VTOPS_DEFAULT_START_URL "${default_start}"
    VTOPS_DEV_CA "${V_DEV_CA}")
endfunction()
