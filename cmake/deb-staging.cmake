# Run by CPack on the Debian package's staging tree before it packs it: the
# manual page and the changelog compressed as Debian wants them (-n: no name
# nor time, so that the package is the same each time), and the copyright.
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
list(FILTER staged INCLUDE REGEX "/share/(man/man1/pelk\\.1|doc/pelk/changelog)$")
foreach(file IN LISTS staged)
  execute_process(COMMAND gzip -9n ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
list(FILTER staged INCLUDE REGEX "/changelog$")
get_filename_component(docs ${staged} DIRECTORY)
file(COPY ${CPACK_PELK_COPYRIGHT} DESTINATION ${docs})
