# Install time: every folder of the package, made first when missing, with
# its mode (an install rule would make the folders on its way with the
# installer's mask), and never emptied; a folder that is there keeps its
# owner and mode.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
function(qv_make_folder path mode)
  get_filename_component(parent "${path}" DIRECTORY)
  if(NOT IS_DIRECTORY "${parent}")
    qv_make_folder("${parent}" OPEN)
  endif()
  if(NOT IS_DIRECTORY "${path}")
    file(MAKE_DIRECTORY "${path}")
    if(mode STREQUAL "OWNER")
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    else()
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                       WORLD_READ WORLD_EXECUTE)
    endif()
  endif()
endfunction()
qv_make_folder("${root}" OPEN)
# The configuration tree is its owner's alone.
foreach(dir cfg cfg/general cfg/general/backup cfg/user cfg/user/dadmin cfg/user/dadmin/backup
            cfg/user/admin cfg/user/admin/backup cfg/user/admin/susp cfg/user/admin/susp/backup
            cfg/user/user cfg/user/user/backup cfg/user/user/susp cfg/user/user/susp/backup
            cfg/user/anony cfg/user/anony/backup cfg/root cfg/root/backup cfg/perm cfg/perm/backup
            cfg/original)
  qv_make_folder("${root}/${dir}" OWNER)
endforeach()
# The package's own folders (the rules fill them), and the folders for
# custom content, logs and uploads.
foreach(dir bin/qvi web-root/images doc/cdoc hlp msg rsc cstm/cimg cstm/cmsg log qvtmp)
  qv_make_folder("${root}/${dir}" OPEN)
endforeach()
