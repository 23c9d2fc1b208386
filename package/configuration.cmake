# Install time: the configuration files, laid out where there are none; a
# file that is there (anything under its name) is the site's and stays as it
# is. QV_PKG_STAGE names the folder of the package's configuration files.
foreach(file cfg/general/quorvel.cfg cfg/user/dadmin/qvadm.cfg cfg/user/anony/qvan.cfg)
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}")
  if(EXISTS "${target}" OR IS_SYMLINK "${target}")
    message(STATUS "Keeping: ${target}")
  else()
    get_filename_component(dir "${file}" DIRECTORY)
    file(INSTALL "${QV_PKG_STAGE}/${file}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${dir}"
         PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
endforeach()
