# Install time: the records file bin/qvi/qvi.cfg comes fresh (no site
# recorded, so that the wizard offers Upgrade) when there is none, when it
# is the package's own copy, or when the wizard's backup set in cfg/original is a
# Backup of this very state (the records and the three configuration files
# as they are now): Upgrade then brings back exactly what the site has.
# Otherwise the site's records stay: the wizard still knows the site, and an
# older backup set can never be restored over newer settings.
# QV_PKG_STAGE names the folder of the package's configuration files.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(fresh TRUE)
if(EXISTS "${root}/bin/qvi/qvi.cfg" OR IS_SYMLINK "${root}/bin/qvi/qvi.cfg")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${root}/bin/qvi/qvi.cfg"
                          "${QV_PKG_STAGE}/bin/qvi/qvi.cfg" RESULT_VARIABLE unchanged OUTPUT_QUIET ERROR_QUIET)
  if(NOT unchanged EQUAL 0)
    foreach(pair "bin/qvi/qvi.cfg:qvi.bak" "cfg/general/quorvel.cfg:quorvel.bak"
                 "cfg/user/dadmin/qvadm.cfg:qvadm.bak" "cfg/user/anony/qvan.cfg:qvan.bak")
      string(REPLACE ":" ";" pair "${pair}")
      list(GET pair 0 live)
      list(GET pair 1 kept)
      set(live "${root}/${live}")
      set(kept "${root}/cfg/original/${kept}")
      if(EXISTS "${live}" OR EXISTS "${kept}")
        execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${live}" "${kept}"
                        RESULT_VARIABLE differ OUTPUT_QUIET ERROR_QUIET)
        if(NOT differ EQUAL 0)
          set(fresh FALSE)
        endif()
      endif()
    endforeach()
  endif()
endif()
if(fresh)
  file(INSTALL "${QV_PKG_STAGE}/bin/qvi/qvi.cfg" DESTINATION "${CMAKE_INSTALL_PREFIX}/bin/qvi"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
  message(STATUS "Keeping: ${root}/bin/qvi/qvi.cfg (the wizard's records, with no current Backup of them)")
endif()
