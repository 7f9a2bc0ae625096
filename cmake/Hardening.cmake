# The hardening Debian builds its packages with: checked string and memory functions, stack
# protection, and a relocation table made read-only once every symbol is bound at start-up. None of
# it touches the arithmetic, so the audio is the same to the bit. Sanitizer builds bring their own.

option(ORVAN_HARDENING "Build with the distribution's hardening flags" ON)

if(ORVAN_HARDENING AND ORVAN_SANITIZER STREQUAL "" AND NOT ORVAN_FUZZ)
    add_compile_options(-fstack-protector-strong
                        # Fortify needs the optimiser; a Debug build goes without.
                        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_link_options(-Wl,-z,relro,-z,now)
endif()
