# The Debian package, built by `make package` (cpack -G DEB) from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zetan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zetan")
set(CPACK_PACKAGE_CONTACT "Équipe Zetan <zetan@zetan.fr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analyse fonctionnelle et analyse de la valeur")
# The summary is the synopsis; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zetan accompagne une étude d'analyse fonctionnelle et d'analyse de la valeur\n\
d'un produit ou d'un service : analyse préliminaire, fonctions et diagramme\n\
des interactions, tri croisé, critères et grilles de caractérisation,\n\
tableaux fonctions-coûts, conception à coût objectif et pilotage du\n\
changement. Il produit les documents de l'étude, des images et des classeurs.\n\
.\n\
Le paquet contient aussi zetan-cli, qui fait les mêmes opérations sans fenêtre.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SQLite driver is a plug-in, which dpkg-shlibdeps cannot see; the fonts and the
# icon theme give the documents and buttons their faces.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, fonts-crosextra-carlito, fonts-dejavu-core, adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only what the rules above install goes in: no tests, tools or benchmarks.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Zetan;Unspecified;/")
include(CPack)
