# Every target that the project's folders declare, for the settings given to all of them once
# the folders are added (precompiled headers, unity build).
include_guard(GLOBAL)

function(volmara_project_targets out)
  set(all "")
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
