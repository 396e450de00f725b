# One list of warnings for every target of the project.
add_library(quvel_warnings INTERFACE)
target_compile_options(quvel_warnings INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow                # a shadowed member is a classic decoder bug
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    -Wcast-qual
    -Wformat=2
    -Wimplicit-fallthrough
    -Wmissing-declarations  # helpers without a header belong in an anonymous namespace
)
if(QUVEL_WERROR)
    target_compile_options(quvel_warnings INTERFACE -Werror)
endif()
