# Installation and packages.
#
# Linux (cmake --install, CPack DEB): the window must run from the suite folder, so both programs
# go there (VARDELO_PASTA_SUITE, /opt/Zirel) and ${prefix}/bin gets links to them; the desktop
# entry names the real path. A man page for vardelo-cli is made from its --help with help2man.
# Windows (CPack ZIP): vardelo-cli.exe, the window vardelo.exe and LEIA-ME.txt (a Qt build of the
# window, untested, gets its Qt files from windeployqt, see docs/windows.md).

include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME vardelo)
set(CPACK_PACKAGE_VENDOR "Zirel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unifica clientes duplicados nas bases de dados do Zirel")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS vardelo-cli RUNTIME DESTINATION .)
  if(TARGET vardelo)
    install(TARGETS vardelo RUNTIME DESTINATION .)
  endif()
  if(TARGET vardelo AND VARDELO_JANELA)
    # Qt's DLLs and plugins beside the window (docs/windows.md).
    find_package(Qt6 REQUIRED COMPONENTS Core)
    find_program(WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
    if(WINDEPLOYQT)
      install(CODE "execute_process(COMMAND \"${WINDEPLOYQT}\" --release --no-translations
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/vardelo.exe\"
                                    COMMAND_ERROR_IS_FATAL ANY)")
    else()
      message(WARNING "windeployqt not found: the package will lack Qt's files")
    endif()
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/pacote/LEIA-ME.txt ${PROJECT_BINARY_DIR}/LEIA-ME.txt NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/LEIA-ME.txt DESTINATION .)
  # The installer (pacote/vardelo.nsi), with makensis: vardelo-<version>-setup.exe.
  find_program(MAKENSIS makensis)
  if(MAKENSIS AND TARGET vardelo)
    add_custom_target(instalador
      COMMAND ${MAKENSIS} -V2 -DVERSAO=${PROJECT_VERSION} -DJANELA=$<TARGET_FILE:vardelo>
              -DCLI=$<TARGET_FILE:vardelo-cli> -DLEIAME=${PROJECT_BINARY_DIR}/LEIA-ME.txt
              -DICONE=${PROJECT_SOURCE_DIR}/app/recursos/vardelo.ico
              -DSAIDA=${PROJECT_BINARY_DIR}/vardelo-${PROJECT_VERSION}-setup.exe ${PROJECT_SOURCE_DIR}/pacote/vardelo.nsi
      DEPENDS vardelo vardelo-cli
      COMMENT "Installer vardelo-${PROJECT_VERSION}-setup.exe (makensis)"
      VERBATIM)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vardelo-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

# The suite folder without its final separator.
string(REGEX REPLACE "/+$" "" VARDELO_DESTINO "${VARDELO_PASTA_SUITE}")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(vardelo_programas vardelo-cli)
if(TARGET vardelo)
  list(APPEND vardelo_programas vardelo)
endif()
install(TARGETS ${vardelo_programas} RUNTIME DESTINATION ${VARDELO_DESTINO})

# Links in ${prefix}/bin to the real programs (a link installs as a link).
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/enlaces)
foreach(programa IN LISTS vardelo_programas)
  file(CREATE_LINK ${VARDELO_DESTINO}/${programa} ${PROJECT_BINARY_DIR}/enlaces/${programa} SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/enlaces/${programa} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

if(TARGET vardelo)
  set(VARDELO_PROGRAMA_JANELA ${VARDELO_DESTINO}/vardelo)
  configure_file(${PROJECT_SOURCE_DIR}/app/recursos/vardelo.desktop ${PROJECT_BINARY_DIR}/vardelo.desktop @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/vardelo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES app/recursos/vardelo.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  install(FILES app/recursos/vardelo-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
          RENAME vardelo.png)
endif()

# The man page, from the program's own --help and --version.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(vardelo_manual ${PROJECT_BINARY_DIR}/man/vardelo-cli.1)
  add_custom_command(
    OUTPUT ${vardelo_manual}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --locale=C.UTF-8
            --name "unifica clientes duplicados nas bases de dados do Zirel" --output ${vardelo_manual}
            $<TARGET_FILE:vardelo-cli>
    COMMAND ${GZIP} -9nf ${vardelo_manual}
    DEPENDS vardelo-cli
    COMMENT "Man page vardelo-cli.1 (help2man)"
    VERBATIM)
  set(vardelo_manuais ${vardelo_manual}.gz)
  if(TARGET vardelo)
    # The window's page is written by hand: it has one option.
    configure_file(${PROJECT_SOURCE_DIR}/pacote/vardelo.1 ${PROJECT_BINARY_DIR}/man/vardelo.1 @ONLY)
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/man/vardelo.1.gz
      COMMAND ${GZIP} -9nkf ${PROJECT_BINARY_DIR}/man/vardelo.1
      DEPENDS ${PROJECT_BINARY_DIR}/man/vardelo.1
      VERBATIM)
    list(APPEND vardelo_manuais ${PROJECT_BINARY_DIR}/man/vardelo.1.gz)
  endif()
  add_custom_target(vardelo_manual ALL DEPENDS ${vardelo_manuais})
  install(FILES ${vardelo_manuais} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man or gzip not found: no man page for vardelo-cli")
endif()

# --- Debian package ------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vardelo_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zirel Sistemas <suporte@zirel.com.br>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vardelo encontra os clientes repetidos (mesmo CNPJ/CPF) nas bases Firebird
do Zirel Quenlo e do Zirel Financeiro, mantém o de maior código, aponta as
referências conhecidas para ele e apaga os outros. Traz a janela (vardelo)
e o programa de terminal (vardelo-cli), instalados na pasta da suíte,
${VARDELO_DESTINO}.")
# Qt and the C++ runtime come from dpkg-shlibdeps; the Firebird client is loaded at run time and
# the window needs a Qt platform plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's documentation files and the one lintian override: the suite lives in /opt.
configure_file(${PROJECT_SOURCE_DIR}/pacote/changelog.in ${PROJECT_BINARY_DIR}/pacote/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/pacote/changelog.gz
  COMMAND ${GZIP} -9nkf ${PROJECT_BINARY_DIR}/pacote/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/pacote/changelog
  VERBATIM)
add_custom_target(vardelo_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/pacote/changelog.gz)
install(FILES pacote/copyright ${PROJECT_BINARY_DIR}/pacote/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vardelo)
install(FILES pacote/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vardelo)

include(CPack)
