# QUVEL_SANITIZE=address,undefined instruments everything built after this point.
if(QUVEL_SANITIZE)
    add_compile_options(-fsanitize=${QUVEL_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${QUVEL_SANITIZE})
endif()
