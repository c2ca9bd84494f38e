# The whole test suite again on the plain code alone, as a processor
# without the x86 vector units runs it: -DKVL_PORTABLE=ON compiles no SIMD.
# It also builds without fallback fonts, as a machine without fontconfig or
# FreeType does.
set -euo pipefail
cmake -S . -B build-portable -DKVL_PORTABLE=ON -DKVL_FALLBACK_FONTS=OFF
cmake --build build-portable -j"$(nproc)"
# The option reached the code: the check that only the plain scan is there.
ctest --test-dir build-portable -N -R '^ByteMarks\.APortableBuildHasThePlainScanOnly$' | grep -q 'Total Tests: 1'
ctest --test-dir build-portable --output-on-failure -j"$(nproc)"
