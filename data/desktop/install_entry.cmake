# Writes the desktop entry at install time, when the prefix is known: its
# Exec names the launcher beside the installed programs, in double quotes,
# with the characters that are special inside them escaped.
set(launcher "${CMAKE_INSTALL_PREFIX}/${KV_LIBEXEC_DIR}/veltrane-desktop")
string(REPLACE "\\" "\\\\\\\\" launcher "${launcher}")
foreach(special "\"" "$" "`")
  string(REPLACE "${special}" "\\\\${special}" launcher "${launcher}")
endforeach()
file(READ "${KV_DESKTOP_SOURCE}" entry)
string(REPLACE "@LAUNCHER@" "${launcher}" entry "${entry}")
set(applications "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KV_DATA_ROOT_DIR}/applications")
file(MAKE_DIRECTORY "${applications}")
file(WRITE "${applications}/veltrane.desktop" "${entry}")
message(STATUS "Installing: ${applications}/veltrane.desktop")
