# The Debian package of an installed build (`make package`): `cpack` in a configured build tree
# packs what `cmake --install` puts under /usr.
set(HALOVANE_PACKAGE_MAINTAINER "Halovane developers <packages@halovane.example>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halovane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Halovane developers")
set(CPACK_PACKAGE_CONTACT ${HALOVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ambient light for the LED strip behind the monitor")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Halovane drives an addressable LED strip mounted round the back of a monitor through a "
    "small Wi-Fi LED controller on the local network. It streams the colours of the screen's "
    "edges, music, looping effects, palettes and solid colours to the controller.\n"
    "The package also holds halovane-sim, a virtual controller for trying the program out.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # halovane_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HALOVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${HALOVANE_WEB_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so the linked libraries do not name them: the SVG icon engine and image
# reader that draw every icon of the window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
# Pictures in WebP, TIFF and the like for the palette from a picture; the toolkit's own
# texts (standard buttons, colour and file dialogs) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
