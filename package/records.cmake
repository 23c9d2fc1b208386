# Install time: the records file bin/qvi/qvi.cfg comes fresh (no site
# recorded, so that the wizard offers Upgrade) when there is none, when it
# is the package's own copy, or when the wizard's backup set in cfg/original is a
# Backup of this very state (the records and the three configuration files
# as they are now): Upgrade then brings back exactly what the site has.
# Otherwise the site's records stay: the wizard still knows the site, and an
# older backup set can never be restored over newer settings. Whether the
# set is older is the wizard's own rule, asked of the set-up program
# (qvsetup backup-current), which the wizard's Upgrade follows as well.
# QV_PKG_STAGE names the folder of the package's configuration files,
# QV_SETUP the set-up program.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(fresh TRUE)
if(EXISTS "${root}/bin/qvi/qvi.cfg" OR IS_SYMLINK "${root}/bin/qvi/qvi.cfg")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${root}/bin/qvi/qvi.cfg"
                          "${QV_PKG_STAGE}/bin/qvi/qvi.cfg" RESULT_VARIABLE unchanged OUTPUT_QUIET ERROR_QUIET)
  if(NOT unchanged EQUAL 0)
    # The installation root is drive C: of the set-up program; anything but
    # a clear "current" (a set-up program that cannot run, say) keeps the
    # records.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "QUORVEL_DRIVES=C=${root}" "${QV_SETUP}" backup-current "C:\\"
                    RESULT_VARIABLE current OUTPUT_QUIET ERROR_QUIET)
    if(NOT current EQUAL 0)
      set(fresh FALSE)
    endif()
  endif()
endif()
if(fresh)
  file(INSTALL "${QV_PKG_STAGE}/bin/qvi/qvi.cfg" DESTINATION "${CMAKE_INSTALL_PREFIX}/bin/qvi"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
  message(STATUS "Keeping: ${root}/bin/qvi/qvi.cfg (the wizard's records, with no current Backup of them)")
endif()
