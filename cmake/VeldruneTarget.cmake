# Warnings and floating-point settings shared by every Veldrune target.
#
# -ffp-contract=off: the physics is defined operation by operation in single
# precision; fusing a multiply and an add into an FMA rounds once instead of
# twice and changes the bits of the result.
function(veldrune_target_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow
    -ffp-contract=off
    $<$<BOOL:${VELDRUNE_WERROR}>:-Werror>)
endfunction()
