# The names of each model that the build needs (the table of model/models.h, for CMake):
# kmr_model_names(VARIANT PREFIX) sets PREFIX_KEY (S, test-tower, standard: its name on command
# lines and in the names of its tool programs), PREFIX_TITLE (its editor's name), PREFIX_PROGRAM
# (the editor's executable and package), PREFIX_EXTENSION and PREFIX_MAGIC.
function(kmr_model_names variant prefix)
    if(variant EQUAL 1)
        set(names test-tower DUZERE KMT DUZERE1)
    elseif(variant EQUAL 2)
        set(names S ZADAREZ KMZ RARIZEZ)
    else()
        set(names standard ZOVAVA KMR HLVNKMR1)
    endif()
    list(GET names 0 key)
    list(GET names 1 title)
    list(GET names 2 extension)
    list(GET names 3 magic)
    string(TOLOWER ${title} program)
    set(${prefix}_KEY ${key} PARENT_SCOPE)
    set(${prefix}_TITLE ${title} PARENT_SCOPE)
    set(${prefix}_PROGRAM ${program} PARENT_SCOPE)
    set(${prefix}_EXTENSION ${extension} PARENT_SCOPE)
    set(${prefix}_MAGIC ${magic} PARENT_SCOPE)
endfunction()
